/*
 * Edits the URL and description that the engine holds for a shape or a parts item. The target is
 * fixed once from the selection when the dialog is built, and loading, storing, deleting and
 * comparing all work on it. Each of these tries the shape first and the parts item second, and
 * does nothing in the engine when there is neither. OK writes the fields, while Delete acts at
 * once and reloads them. ShowAnchor compares the engine's state before and after to decide whether
 * the document changed.
 */
#include "walk/vrm_anchor_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/cmd_edit_state.h"
#include "platform/vx_binding.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

Vrm_AnchorForm::Vrm_AnchorForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Vrm_AnchorForm"));
    setWindowTitle(QStringLiteral("VRMLアンカー設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* grid = new QGridLayout(this);
    urlText_ = new QLineEdit(QStringLiteral("http://"), this);
    urlText_->setObjectName(QStringLiteral("UrlText"));
    urlText_->setMaxLength(255);
    descriptionText_ = new QLineEdit(this);
    descriptionText_->setObjectName(QStringLiteral("DescriptionText"));
    descriptionText_->setMaxLength(30);
    auto* ref = new QPushButton(QStringLiteral("参照..."), this);
    ref->setObjectName(QStringLiteral("RefCmd"));
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    auto* del = new QPushButton(QStringLiteral("削除"), this);
    del->setObjectName(QStringLiteral("DeleteCmd"));
    // Keeps OK as the button that Enter presses, even when one of these has the focus.
    for (QPushButton* b : {ref, cancel, del}) b->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("URL"), this), 0, 0);
    grid->addWidget(urlText_, 0, 1);
    grid->addWidget(ref, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("説明"), this), 1, 0);
    grid->addWidget(descriptionText_, 1, 1, 1, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(del);
    grid->addLayout(row, 2, 0, 1, 3);

    // Stays in force while the dialog is open; done reverses it.
    Fdl_LevWindowStacking(true);
    // The target must be known before Vrm_LoadAnchor, which reads through it. This step can also
    // give a parts item a model, see VrmTarget::FromSelection.
    target_ = VrmTarget::FromSelection();
    Vrm_LoadAnchor();
    connect(ref, &QPushButton::clicked, this, [this] {
        QString path;
        // A chosen internet shortcut is replaced by the address inside it; other files give their
        // path. A cancelled or empty choice leaves the text as it was.
        if (Etc_FileForm::EtcFileSelect(path) != 0 && !path.isEmpty())
            urlText_->setText(Vrm_InlineForm::GetUrl(path));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The engine keeps the texts in CP932; others stay in the dialog.
        if (!vxb::FitsCp932(urlText_->text()) || !vxb::FitsCp932(descriptionText_->text())) {
            Plt::ShowMessage(this, QStringLiteral("確認"), QStringLiteral("使用できない文字が含まれています。"),
                             Plt::MsgIcon::Warning);
            // Returning without accept keeps the dialog open with both texts for correction.
            return;
        }
        Vrm_StoreAnchor();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteAnchor(); });
}

// Falls back to the main window as parent when no owner is given.
void Vrm_AnchorForm::ShowAnchor(QWidget* owner) {
    Vrm_AnchorForm form(owner ? owner : Mai_Window());
    // OK and Delete write the engine at once; the scene changed when the
    // anchor reads differently afterwards.
    const QStringList before = form.anchorState();
    Plt::RunModal(form);
    if (form.anchorState() != before) Cmd_MarkDocModified();
}

// An anchor gives a list of two texts, even if both are empty, while no anchor gives an empty
// list; the two therefore compare as different.
QStringList Vrm_AnchorForm::anchorState() const {
    vxb::EngineString description, url;
    // Stays -1 when neither a shape nor a parts item is the target, which then counts as having no
    // anchor.
    int32_t result = -1;
    if (target_.isShape())
        result = Vxi_GetShapeAnchor(target_.model, target_.shape, description.out(), url.out());
    else if (target_.parts != -1)
        result = Vxi_GetPartsAnchor(target_.parts, description.out(), url.out());
    if (result != 0) return {};
    return {description.text(), url.text()};
}

// Also run after a deletion, where the failed read empties both fields.
void Vrm_AnchorForm::Vrm_LoadAnchor() {
    vxb::EngineString description, url;
    int32_t result = -1;
    if (target_.isShape())
        result = Vxi_GetShapeAnchor(target_.model, target_.shape, description.out(), url.out());
    else if (target_.parts != -1)
        result = Vxi_GetPartsAnchor(target_.parts, description.out(), url.out());
    if (result != 0) {
        urlText_->clear();
        descriptionText_->clear();
    } else {
        urlText_->setText(url.text());
        descriptionText_->setText(description.text());
    }
}

void Vrm_AnchorForm::Vrm_StoreAnchor() {
    // These objects own the converted texts, so they must live until the engine call below has
    // returned.
    const vxb::EngineText description(descriptionText_->text()), url(urlText_->text());
    if (target_.isShape())
        Vxi_SetShapeAnchor(target_.model, target_.shape, description.c_str(), url.c_str());
    else if (target_.parts != -1)
        Vxi_SetPartsAnchor(target_.parts, description.c_str(), url.c_str());
}

// Any answer but Yes leaves the anchor alone. The deletion goes straight to the engine, so Cancel
// afterwards does not bring the anchor back.
void Vrm_AnchorForm::deleteAnchor() {
    if (Plt::ShowMessage(this, QStringLiteral("アンカー設定の削除"),
                         QStringLiteral("アンカー設定を削除します。よろしいですか。"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return;
    if (target_.isShape())
        Vxi_DeleteShapeAnchor(target_.model, target_.shape);
    else if (target_.parts != -1)
        Vxi_DeletePartsAnchor(target_.parts);
    Vrm_LoadAnchor();
}

// accept and reject both end here in QDialog, and so does the close box, which makes this the one
// place needed to undo the stacking change of the constructor.
void Vrm_AnchorForm::done(int result) {
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}
