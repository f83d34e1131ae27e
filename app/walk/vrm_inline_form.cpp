/*
 * Edits the VRML inline setting of a shape or a parts item: a URL and a flag for writing the
 * object to an external file. It also supplies the target selection and the shortcut reading that
 * the anchor dialog uses. The constructor takes the target from the selection and loads the
 * engine's values; OK passes the text through CheckUrl before storing it, and Delete acts on the
 * engine at once. ShowInline marks the document as modified when the setting reads differently
 * after the dialog.
 */
#include "walk/vrm_inline_form.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "platform/vx_binding.h"
#include "dialogs/etc_file_form.h"
#include "dialogs/fdl_common.h"
#include "core/mai_shell.h"
#include "platform/message_box.h"
#include "platform/modal_forms.h"
#include "vxeng_api.h"

// Not a plain read: a selected parts item without a model is given a new one, so that there is
// something to hold the setting.
VrmTarget VrmTarget::FromSelection() {
    VrmTarget t{g_sel.g_currentParts, g_sel.g_currentModel, g_sel.g_currentShape};
    // The engine keeps a parts item's anchor and inline on its model.
    if (t.parts != -1 && Vxi_GetPartsModelIndex(t.parts) == -1) {
        const int32_t model = Vxi_CreateModel();
        // A negative index means no model was created; the parts item then stays without one.
        if (model >= 0) Vxi_AddModel(t.parts, model);
    }
    return t;
}

// Returns the address stored in an internet shortcut, or the path itself when the name does not
// end in "url", the file cannot be opened or no address is found. The ending is compared without
// regard to case.
QString Vrm_InlineForm::GetUrl(const QString& path) {
    if (path.right(3).compare(QLatin1String("url"), Qt::CaseInsensitive) != 0) return path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return path;
    const QString header = QStringLiteral("[InternetShortcut]");
    bool inSection = false;
    while (!file.atEnd()) {
        QString line = QString::fromLocal8Bit(file.readLine());
        while (line.endsWith(u'\n') || line.endsWith(u'\r')) line.chop(1);
        // Runs again only after a header was cut off, so that the rest of that line gets the same
        // tests. Each such pass shortens the line, so the loop ends.
        for (;;) {
            if (line.startsWith(header)) {
                inSection = true;
                // What follows the header on its line counts as the next line.
                if (line.size() <= header.size()) break;
                // Skips the header's 18 characters and one more. From "[InternetShortcut] URL=abc"
                // this leaves "URL=abc", which the next pass returns as "abc".
                line = line.mid(header.size() + 1);
                continue;
            }
            // Entries before the header are ignored. The key may be in any case, and the first
            // match ends the search; position 4 is just past "URL=".
            if (inSection && line.left(3).compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
                return line.mid(4);
            break;
        }
    }
    return path;
}

Vrm_InlineForm::Vrm_InlineForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Vrm_InlineForm"));
    setWindowTitle(QStringLiteral("VRMLインライン設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* grid = new QGridLayout(this);
    urlText_ = new QLineEdit(QStringLiteral("http://"), this);
    urlText_->setObjectName(QStringLiteral("UrlText"));
    urlText_->setMaxLength(255);
    auto* ref = new QPushButton(QStringLiteral("参照..."), this);
    ref->setObjectName(QStringLiteral("RefCmd_0"));
    urlCheck_ = new QCheckBox(QStringLiteral("選択中のオブジェクトを外部ファイルに出力する"), this);
    urlCheck_->setObjectName(QStringLiteral("UrlCheck"));
    urlCheck_->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("ＯＫ"), this);
    ok->setObjectName(QStringLiteral("OKCmd"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    cancel->setObjectName(QStringLiteral("CancelCmd"));
    auto* del = new QPushButton(QStringLiteral("削除"), this);
    del->setObjectName(QStringLiteral("DeleteCmd"));
    // Otherwise Enter would press one of these when it has the focus, instead of OK.
    for (QPushButton* b : {ref, cancel, del}) b->setAutoDefault(false);
    grid->addWidget(new QLabel(QStringLiteral("URL"), this), 0, 0);
    grid->addWidget(urlText_, 0, 1);
    grid->addWidget(ref, 0, 2);
    grid->addWidget(urlCheck_, 1, 0, 1, 3);
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(del);
    grid->addLayout(row, 2, 0, 1, 3);

    Fdl_LevWindowStacking(true);
    // Has to come before Vrm_LoadInline, which reads through the target.
    target_ = VrmTarget::FromSelection();
    Vrm_LoadInline();
    connect(ref, &QPushButton::clicked, this, [this] {
        QString path;
        if (Etc_FileForm::EtcFileSelect(path) != 0 && !path.isEmpty()) urlText_->setText(GetUrl(path));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // An empty URL closes the dialog without writing anything, so a setting the engine already
        // has stays; removing it is the job of Delete.
        if (!urlText_->text().isEmpty()) {
            // CheckUrl has already told the user why; the dialog stays open for a correction.
            if (CheckUrl() != 0) return;
            Vrm_StoreInline();
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteInline(); });
}

void Vrm_InlineForm::ShowInline(QWidget* owner) {
    Vrm_InlineForm form(owner ? owner : Mai_Window());
    // Taken after construction, when the target is set. A deletion followed by Cancel is noticed
    // too, as the engine is read again afterwards.
    const QStringList before = form.inlineState();
    Plt::RunModal(form);
    if (form.inlineState() != before) Cmd_MarkDocModified();
}

// The flag is part of the state, so changing just the check box marks the document. A target
// without a setting gives an empty list, which differs from a setting with an empty URL.
QStringList Vrm_InlineForm::inlineState() const {
    vxb::EngineString url;
    int32_t flag = 0;
    int32_t result = -1;
    if (target_.isShape())
        result = Vxi_GetShapeInline(target_.model, target_.shape, url.out(), &flag);
    else if (target_.parts != -1)
        result = Vxi_GetPartsInline(target_.parts, url.out(), &flag);
    if (result != 0) return {};
    return {url.text(), QString::number(flag)};
}

void Vrm_InlineForm::Vrm_LoadInline() {
    vxb::EngineString url;
    int32_t flag = 0;
    int32_t result = -1;
    if (target_.isShape())
        result = Vxi_GetShapeInline(target_.model, target_.shape, url.out(), &flag);
    else if (target_.parts != -1)
        result = Vxi_GetPartsInline(target_.parts, url.out(), &flag);
    if (result != 0) {
        urlText_->clear();
        // Without a setting the external file is preselected, as in a newly built dialog.
        urlCheck_->setChecked(true);
    } else {
        urlText_->setText(url.text());
        urlCheck_->setChecked(flag != 0);
    }
}

// The flag is written as 1 or 0; loading takes any value other than 0 as checked.
void Vrm_InlineForm::Vrm_StoreInline() {
    const vxb::EngineText url(urlText_->text());
    const int32_t flag = urlCheck_->isChecked() ? 1 : 0;
    if (target_.isShape())
        Vxi_SetShapeInline(target_.model, target_.shape, url.c_str(), flag);
    else if (target_.parts != -1)
        Vxi_SetPartsInline(target_.parts, url.c_str(), flag);
}

// Returns 0 when the text may be stored and 1 when not, after showing the reason.
int16_t Vrm_InlineForm::CheckUrl() {
    const QString url = urlText_->text();
    int16_t result = 0;
    if (!vxb::FitsCp932(url)) {
        // The engine keeps addresses in CP932.
        Plt::ShowMessage(this, QStringLiteral("確認"), QStringLiteral("使用できない文字が含まれています。"),
                         Plt::MsgIcon::Warning);
        // Ends here, while the two checks below both run: with the box checked, "a/b.txt" brings
        // up the path message and then the extension message.
        return 1;
    }
    // An object written to an external file needs a bare file name. "a/b.wrl" is refused with the
    // box checked and accepted with it unchecked; "b.wrl" passes either way.
    if (urlCheck_->isChecked() && (url.contains(QLatin1String("http:"), Qt::CaseInsensitive) ||
                                   url.contains(u'\\') || url.contains(u'/'))) {
        Plt::ShowMessage(this, QStringLiteral("確認"),
                         QStringLiteral("「外部ファイルに出力する」場合は、\nパス付きのファイル名を指定することは\n"
                                        "できません。ファイル名のみを指定してください。"),
                         Plt::MsgIcon::Warning);
        result = 1;
    }
    // Trailing spaces are dropped from a copy for the extension test only, so "b.wrl " passes and
    // the field keeps its text.
    QString trimmed = url;
    while (trimmed.endsWith(u' ')) trimmed.chop(1);
    if (!trimmed.endsWith(QLatin1String(".wrl"), Qt::CaseInsensitive)) {
        Plt::ShowMessage(this, QStringLiteral("確認"), QStringLiteral("ファイルの拡張子を .wrlにしてください。"),
                         Plt::MsgIcon::Warning);
        result = 1;
    }
    return result;
}

// Needs an explicit Yes and then changes the engine at once, independently of how the dialog is
// closed.
void Vrm_InlineForm::deleteInline() {
    if (Plt::ShowMessage(this, QStringLiteral("インライン設定の削除"),
                         QStringLiteral("インライン設定を削除します。よろしいですか。"), Plt::MsgIcon::Warning,
                         Plt::MsgButtons::YesNo, Plt::MsgAnswer::No) != Plt::MsgAnswer::Yes)
        return;
    if (target_.isShape())
        Vxi_DeleteShapeInline(target_.model, target_.shape);
    else if (target_.parts != -1)
        Vxi_DeletePartsInline(target_.parts);
    // With the setting gone this empties the URL, so a following OK takes the empty branch and
    // does not store it again.
    Vrm_LoadInline();
}

// Both accept and reject pass through here, so the stacking set in the constructor is reversed
// however the dialog ends.
void Vrm_InlineForm::done(int result) {
    Fdl_LevWindowStacking(false);
    QDialog::done(result);
}
