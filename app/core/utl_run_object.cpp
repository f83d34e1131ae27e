#include "core/utl_run_object.h"

#include <QDir>

#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "core/mai_shell.h"
#include "platform/desktop_apps.h"
#include "platform/message_box.h"
#include "platform/process_runner.h"

namespace {

void CannotStart() {
    Plt::ShowMessage(Mai_Window(), QStringLiteral("ドモラ２"),
                     QStringLiteral("関連付けられたアプリケーションが起動できません。\n"
                                    "環境設定のアプリケーションとの関連付けを確認してください。"));
}

bool Confirmed(const QString& path) {
    return Plt::ShowMessage(Mai_Window(), QStringLiteral("ドモラ２"),
                            QStringLiteral("リンクファイルを開きます。よろしいですか。\n") + path,
                            Plt::MsgIcon::Question, Plt::MsgButtons::YesNo,
                            Plt::MsgAnswer::No) == Plt::MsgAnswer::Yes;
}

// The program and arguments of an association: a desktop entry's Exec
// line, or a program with its options (quoted as in an Exec line) and the
// file last. False when the text gives no program.
bool CommandOf(const QString& program, const QString& file, Plt::ProcessRequest& request) {
    if (program.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        Plt::DesktopApp app;
        return Plt::FindDesktopApp(program, app) && Plt::ExpandExec(app, file, request.program, request.arguments);
    }
    QStringList words;
    if (!Plt::SplitExecLine(program, words) || words.isEmpty() || words.first().isEmpty()) return false;
    request.program = words.takeFirst();
    request.arguments = words << (file.startsWith(u'-') ? QStringLiteral("./") + file : file);
    return true;
}

}  // namespace

QString Utl_ObjectExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot >= 1 ? path.mid(dot) : QString();
}

void Utl_RunObjectFile(const QString& path) {
    const QString file = path.trimmed();
    // A linked name without a folder is one the scene found nowhere: given
    // to a program as it is, it would name a file of the folder this
    // program was started in, which is not the file the part links to.
    if (QDir::isRelativePath(file)) {
        Plt::ShowMessage(Mai_Window(), QStringLiteral("ドモラ２"),
                         QStringLiteral("「") + file + QStringLiteral("」が見付かりません。"));
        return;
    }
    const QString extension = Utl_ObjectExtension(file);
    if (!extension.isEmpty() && setstore::KeyExists("RunObject")) {
        setstore::Key key("RunObject");
        const QByteArray name = vxb::ToCp932(extension).value_or(QByteArray());
        if (key.isOpen() && key.has(name)) {
            const QString program = setstore::TrimBlanks(key.text(name));
            // A removed association (empty program) opens nothing.
            Plt::ProcessRequest request;
            if (!CommandOf(program, file, request)) {
                CannotStart();
                return;
            }
            if (!Confirmed(file)) return;
            if (!Plt::Processes().startDetached(request)) CannotStart();
            return;
        }
    }
    if (!Confirmed(file)) return;
    if (!Plt::Processes().openDocument(file)) CannotStart();
}
