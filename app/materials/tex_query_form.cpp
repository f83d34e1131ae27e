#include "materials/tex_query_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app_state.h"
#include "core/cmd_edit_state.h"
#include "core/file_dialogs.h"
#include "core/utl_stored_names.h"
#include "platform/engine_path.h"
#include "platform/vx_binding.h"
#include "platform/modal_forms.h"
#include "platform/readable_file.h"
#include "vxeng_api.h"

Tex_QueryForm::Tex_QueryForm(int32_t texture, const QString& fileName, QWidget* owner)
    : QDialog(owner), texture_(texture) {
    setObjectName(QStringLiteral("Tex_QueryForm"));
    setWindowTitle(QStringLiteral("テクスチャ"));
    auto* grid = new QGridLayout(this);
    // The engine names a picture that is there but cannot be read (no
    // permission, a folder of its name) by its path, a missing one by its
    // bare name.
    const bool there = fileName.contains(u'/') && vxb::ReadableFileFault(fileName) != vxb::FileFault::Missing;
    auto* text = new QLabel(there ? QStringLiteral("ビットマップファイルを読み込めません。")
                                  : QStringLiteral("ビットマップファイルが見つかりません。"),
                            this);
    text->setObjectName(QStringLiteral("MessageLabel"));
    grid->addWidget(text, 0, 0, 1, 2);
    auto* name = new QLineEdit(fileName, this);
    name->setObjectName(QStringLiteral("FilenameText"));
    name->setReadOnly(true);
    grid->addWidget(name, 1, 0, 1, 2);
    auto* reference = new QPushButton(QStringLiteral("参照..."), this);
    reference->setObjectName(QStringLiteral("ReferenceCmd"));
    reference->setDefault(true);
    auto* discard = new QPushButton(QStringLiteral("破棄"), this);
    discard->setObjectName(QStringLiteral("DiscardCmd"));
    discard->setAutoDefault(false);
    grid->addWidget(reference, 2, 0);
    grid->addWidget(discard, 2, 1);
    connect(reference, &QPushButton::clicked, this, &Tex_QueryForm::reference);
    connect(discard, &QPushButton::clicked, this, &QDialog::reject);
}

void Tex_QueryForm::reference() {
    ImgFileChoice choice;
    if (Fdl_ImgFileSelect(choice, 1) != 1 || choice.format != 2) return;  // the question stays
    // The scene keeps the image's name: an image whose name it cannot keep
    // is taken in under one it can.
    const std::optional<QString> stored = Utl_StoredFile(this, choice.file);
    if (!stored) return;
    const vxb::EnginePath file(*stored);
    if (!file.ok()) return;
    Vxi_ChangeTextureImage(texture_, file.c_str());
    accept();
}

void Tex_QueryForm::ShowTexQueryForm(int32_t texture, const QString& FileName, QWidget* owner) {
    Tex_QueryForm form(texture, FileName, owner);
    // Discard, Escape and the close box all end without a replacement.
    if (Plt::RunModal(form) != QDialog::Accepted) Vxi_DeleteTexture(texture);
    Cmd_MarkDocModified();
}
