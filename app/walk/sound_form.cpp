/*
 * Edits the four sounds of one part action in a modal dialog, with a name field and a browse
 * button per row. SoundSet reads the sounds from the engine into the opening arrays, fills the
 * fields from them and runs the form. From then on the opening arrays stay fixed: okClicked
 * compares the fields with them to find what was edited, and restoreClicked refills the fields
 * from them. Nothing is written to the engine before okClicked, so a cancel has nothing to undo.
 */
#include "walk/sound_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/cmd_edit_state.h"
#include "core/control_set.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "dialogs/etc_file_form.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

SoundForm::SoundForm(int32_t model, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(QStringLiteral("SoundForm"));
    setWindowTitle(U("効果音の設定"));
    auto* grid = new QGridLayout(this);
    const char* const captions[4] = {"往動作開始時", "往動作終了時", "復動作開始時", "復動作終了時"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(U(captions[i]), this);
        label->setObjectName(Ctl("CaptionLabel", i));
        grid->addWidget(label, i, 0);
        names_[i] = new QLineEdit(this);
        names_[i]->setObjectName(Ctl("FileNameText", i));
        names_[i]->setMinimumWidth(240);
        grid->addWidget(names_[i], i, 1);
        refs_[i] = new QPushButton(U("参照..."), this);
        refs_[i]->setObjectName(Ctl("RefButton", i));
        connect(refs_[i], &QPushButton::clicked, this, [this, i] {
            QString chosen = names_[i]->text();
            // The present text goes in as the start value; a result of 0 or an empty name leaves
            // the field as it was.
            if (Etc_FileForm::WavFileSelect(chosen) != 0 && !chosen.isEmpty()) names_[i]->setText(chosen);
        });
        grid->addWidget(refs_[i], i, 2);
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(U("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* restore = new QPushButton(U("元に戻す"), this);
    restore->setObjectName(QStringLiteral("RestoreCmd"));
    auto* cancel = new QPushButton(U("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    connect(ok, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(restore, &QPushButton::clicked, this, [this] { restoreClicked(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    for (QPushButton* b : {ok, restore, cancel}) buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0, 1, 3);
}

void SoundForm::SoundSet(int32_t modelindex, int32_t actionNum, QWidget* owner) {
    SoundForm form(modelindex, owner);
    for (int i = 0; i < 4; ++i) {
        int32_t on = 0;
        vxb::EngineString name;
        // The raw bytes are kept beside the text so that an unedited name can go back without a
        // conversion. When the read fails, the row keeps an empty name and switch 0.
        if (Vxi_GetSound(modelindex, i, &on, name.out()) == 0) {
            form.openingNames_[i] = name.bytes();
            form.openingOn_[i] = on;
            form.opening_[i] = vxb::PathFromEngine(name.bytes());
        }
        form.names_[i]->setText(form.opening_[i]);
        // With one key, rows 1 to 3 are shown but locked. They still hold their opening text, so
        // okClicked treats them as unedited.
        if (actionNum == 1 && i > 0) {
            form.names_[i]->setEnabled(false);
            form.refs_[i]->setEnabled(false);
        }
    }
    Plt::RunModal(form);
}

void SoundForm::okClicked() {
    // The scene keeps the sounds' names: the names it holds go back as they
    // are, and a sound whose name it cannot keep is taken in under one it
    // can (nothing changes when that fails).
    QByteArray stored[4];
    // This pass collects names and the next one writes them, so a return at row 2 cannot leave
    // rows 0 and 1 already changed in the engine.
    for (int i = 0; i < 4; ++i) {
        const QString text = names_[i]->text();
        if (text == opening_[i]) {
            stored[i] = openingNames_[i];
            continue;
        }
        if (text.isEmpty()) continue;
        const std::optional<QString> file = Utl_StoredFile(this, text);
        if (!file) return;
        stored[i] = vxb::EnginePath(*file).bytes();
    }
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        // A sound left as it was and already on stays as the action holds
        // it, also one that is not found now (it keeps its name).
        if (!stored[i].isEmpty() && stored[i] == openingNames_[i] && openingOn_[i] == 1) continue;
        // An empty name does not take the skip above, so a cleared field is written as an empty
        // name.
        Vxi_SetSound(model_, i, 1, stored[i].constData());
        changed = changed || stored[i] != openingNames_[i];
    }
    if (changed) Cmd_MarkDocModified();
    accept();
}

void SoundForm::restoreClicked() {
    for (int i = 0; i < 4; ++i) names_[i]->setText(opening_[i]);
}
