#include "core/utl_stored_names.h"

#include <QDir>

#include "platform/engine_path.h"
#include "platform/message_box.h"

QString Utl_UnstorableNameText(const QString& path, const QString& character) {
    return QStringLiteral("「") + QDir::toNativeSeparators(path) + QStringLiteral("」は、文字「") + character +
           QStringLiteral("」を含むため、データに記録できません。") + u'\n' +
           QStringLiteral("この文字を含まない名前のファイルとフォルダをお使いください。");
}

bool Utl_CheckStoredName(QWidget* owner, const QString& path) {
    const QString character = vxb::UnfitCharacter(path);
    if (character.isEmpty()) return true;
    Plt::ShowMessage(owner, QStringLiteral("確認"), Utl_UnstorableNameText(path, character), Plt::MsgIcon::Warning);
    return false;
}
