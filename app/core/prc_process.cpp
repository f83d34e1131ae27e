#include "core/prc_process.h"

#include <QFile>

#include "core/install_info.h"
#include "core/set_store.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"

namespace {

void CannotStart() {
    Plt::ShowMessage(nullptr, QStringLiteral("ドモラ２"),
                     QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                                    "環境設定のアプリケーションとの関連付けを確認してください。"));
}

// The extension with its dot: the last "." from the end down to the second
// character; empty without one.
QString ExtensionOf(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 1; --i)
        if (path[i] == QLatin1Char('.')) return path.mid(i);
    return QString();
}

}  // namespace

bool Prc_RunAndWait(const QString& program, const QStringList& arguments) {
    const Plt::ProcessResult r = Plt::Processes().runAndWait({program, arguments, g_installInfo.ProgramDir()});
    return r.started && !r.cancelled;
}

void Utl_RunObjectFile(const QString& path) {
    const QString ext = ExtensionOf(path);
    if (!ext.isEmpty() && setstore::KeyExists("RunObject")) {
        QString program;
        bool found = false;
        {
            setstore::Key key("RunObject");
            const QByteArray name = ext.toLocal8Bit();
            if (key.has(name)) {
                found = true;
                program = setstore::TrimBlanks(key.text(name));
            }
        }
        if (found) {
            if (program.isEmpty() || !Plt::Processes().startDetached({program, {path}, QString()})) CannotStart();
            return;
        }
    }
    // Programs (".exe" among them) are not run: the desktop's opener is
    // asked, once the user agrees.
    const Plt::MsgAnswer answer =
        Plt::ShowMessage(nullptr, QStringLiteral("ドモラ２"), QStringLiteral("「") + path + QStringLiteral("」を開きますか？"),
                         Plt::MsgIcon::Question, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No);
    if (answer != Plt::MsgAnswer::Yes) return;
    if (!Plt::Processes().openDocument(path)) CannotStart();
}

bool Prc_FileCanOpen(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}
