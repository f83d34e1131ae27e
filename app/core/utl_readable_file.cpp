#include "core/utl_readable_file.h"

#include <QDir>

#include "platform/message_box.h"
#include "platform/readable_file.h"

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

QString Utl_UnreadableFileText(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QString quoted = U("「") + shown + U("」");
    switch (vxb::ReadableFileFault(path)) {
    case vxb::FileFault::None: return QString();
    case vxb::FileFault::Missing: return U("ファイル [") + shown + U("] は存在しません");
    case vxb::FileFault::Folder: return quoted + U("はフォルダです。開くファイルを指定してください。");
    case vxb::FileFault::NotRegular:
        return quoted + U("は通常のファイルではない（パイプや装置などの）ため、開けません。");
    case vxb::FileFault::NoPermission: return quoted + U("を読み込む権限がないため、開けません。");
    case vxb::FileFault::Empty: return quoted + U("は空のファイル（0 バイト）のため、開けません。");
    case vxb::FileFault::UnclearName:
        return quoted + U("は開けません。") + u'\n' +
               U("名前が UTF-8 でないファイルのうち、同じ名前に見えるものが同じフォルダに複数あるため、"
                 "どれを開くか決められません。ファイル名を付け直してください。");
    }
    return QString();
}

bool Utl_CheckReadableFile(QWidget* owner, const QString& path) {
    const QString text = Utl_UnreadableFileText(path);
    if (text.isEmpty()) return true;
    Plt::ShowMessage(owner, U("確認"), text, Plt::MsgIcon::Warning);
    return false;
}
