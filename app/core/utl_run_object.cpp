#include "core/utl_run_object.h"

#include <QProcess>

#include "core/set_store.h"
#include "core/vx_binding.h"
#include "mainwindow/main_window.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"

namespace {

void CannotStart() {
    Plt::ShowMessage(MainWindow::instance(), QStringLiteral("ドモラ２"),
                     QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                                    "環境設定のアプリケーションとの関連付けを確認してください。"));
}

}  // namespace

QString Utl_ObjectExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 1 ? path.mid(dot) : QString();
}

void Utl_RunObjectFile(const QString& path) {
    const QString extension = Utl_ObjectExtension(path);
    if (!extension.isEmpty() && setstore::KeyExists("RunObject")) {
        setstore::Key key("RunObject");
        const QByteArray name = vxb::ToCp932(extension).value_or(QByteArray());
        if (key.isOpen() && key.has(name)) {
            // The program text may carry options after the program; the
            // file goes last, as one argument, whatever blanks it holds.
            QStringList words = QProcess::splitCommand(setstore::TrimBlanks(key.text(name)));
            if (words.isEmpty()) {
                CannotStart();
                return;
            }
            Plt::ProcessRequest request;
            request.program = words.takeFirst();
            request.arguments = words << path.trimmed();
            if (!Plt::Processes().startDetached(request)) CannotStart();
            return;
        }
    }
    const Plt::MsgAnswer answer =
        Plt::ShowMessage(MainWindow::instance(), QStringLiteral("ドモラ２"),
                         QStringLiteral("リンクファイルを開きます。よろしいですか。\n") + path,
                         Plt::MsgIcon::Question, Plt::MsgButtons::YesNo, Plt::MsgAnswer::No);
    if (answer != Plt::MsgAnswer::Yes) return;
    if (!Plt::Processes().openDocument(path)) CannotStart();
}
