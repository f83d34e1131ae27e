/*
 * Runs the program as a child process and works it from outside. start() settles the child's
 * environment before the launch; the window functions then find a window by process id and title,
 * focus it, press keys and wait for the effect to show. The last functions read what a run leaves:
 * its work folders, the stored mark, and the parts of the scene in the test's own process.
 */
#include "support/program_on_x.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <signal.h>

#include "core/set_store.h"
#include "platform/vx_binding.h"
#include "support/session_manager.h"
#include "support/x_desk.h"
#include "support/x_server.h"
#include "vxeng_api.h"

// The key symbols (XK_...) the desk presses.
#include <X11/keysym.h>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void ProgramOnX::start(const QString& binary, const XServer& server, const QString& tmp,
                       const SessionManager* manager, const QStringList& arguments,
                       const std::map<QString, QString>& environment) {
    // Starts from the test's own environment, which is how the child comes by the same settings
    // and data folders.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // An inherited value would join the child to the session the test itself runs in; it is set
    // again only for a given `manager`.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    if (manager) {
        env.insert(QStringLiteral("SESSION_MANAGER"), manager->address());
        // No cookie of another session is offered to it.
        env.insert(QStringLiteral("ICEAUTHORITY"), tmp + QStringLiteral("/none"));
    }
    // Applied last, so the caller's entries win over those above: an empty value for TMPDIR takes
    // out the one just set.
    for (const auto& [name, value] : environment) {
        if (value.isEmpty()) env.remove(name);
        else env.insert(name, value);
    }
    process_.setProcessEnvironment(env);
    process_.start(binary, arguments);
}

ProgramOnX::~ProgramOnX() {
    // A test that fails midway leaves the child running; it is killed and waited for here, before
    // the QProcess is destroyed.
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(kProgramEndMs);
    }
}

QString ProgramOnX::SampleHouse() {
    return qEnvironmentVariable("VX_RESOURCE_DIR") + QStringLiteral("/sample/house/house.vxs");
}

// The exit code means something only after a normal exit, so ends() is asked first.
bool ProgramOnX::endsWith(int code) { return ends() && process_.exitCode() == code; }

bool ProgramOnX::ends() {
    // qWaitFor keeps the event loop turning while it waits, and a process still running after
    // kProgramEndMs counts as not ended.
    if (!QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, kProgramEndMs)) return false;
    return process_.exitStatus() == QProcess::NormalExit;
}

QString ProgramOnX::said() {
    // Reading empties the channel, so the pieces are gathered in `said_` and each call returns the
    // whole text.
    said_ += process_.readAllStandardError();
    return QString::fromLocal8Bit(said_);
}

unsigned long WindowOf(const XDesk& desk, qint64 pid, const QString& text) {
    unsigned long found = 0;
    // A process that has ended shows nothing more.
    const auto gone = [pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; };
    (void)QTest::qWaitFor(
        [&] {
            for (unsigned long w : desk.windowsOf(pid))
                if (desk.title(w).contains(text)) found = w;
            // Without `gone`, a program that ended early would cost the full 120000 ms. The
            // windows are looked at first, so a match found in the same pass still counts.
            return found != 0 || gone();
        },
        kProgramStartMs);
    return found;
}

unsigned long OpenNewPartsDialog(const XDesk& desk, qint64 pid, const QString& title) {
    const unsigned long main = WindowOf(desk, pid, title);
    if (!main) return 0;
    desk.focus(main);
    desk.press({XK_Control_L, XK_h});
    return WindowOf(desk, pid, U("新規パーツの作成"));
}

bool NewParts(const XDesk& desk, qint64 pid, const QString& title, bool made) {
    // Kept for the check at the end, which reads the title of this same window after a cancelled
    // dialog.
    const unsigned long main = WindowOf(desk, pid, title);
    const unsigned long dialog = OpenNewPartsDialog(desk, pid, title);
    if (!main || !dialog) return false;
    desk.focus(dialog);
    // The cast is needed because `made` is not a constant, and braces do not let a plain int
    // narrow to unsigned long.
    desk.press({static_cast<unsigned long>(made ? XK_Return : XK_Escape)});
    // The dialog goes before the program takes the next key.
    const auto shown = [&] {
        const std::vector<unsigned long> windows = desk.windowsOf(pid);
        return std::find(windows.begin(), windows.end(), dialog) != windows.end();
    };
    if (!QTest::qWaitFor([&] { return !shown(); }, kProgramStartMs)) return false;
    // A new level is waited for until a window's title carries the mark of a change. After a
    // cancel there is nothing to wait for, so the title is read once, with the dialog already
    // gone.
    return made ? WindowOf(desk, pid, U("（変更）")) != 0 : !desk.title(main).contains(U("（変更）"));
}

QStringList WorkFolders(const QString& tmp) {
    // Folders alone are listed; QDir::Hidden lets hidden ones in too.
    return QDir(tmp).entryList({QStringLiteral("domora2-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

int StoredAbend() { return setstore::Key("Environment").number("SystemAbend", -1); }

int NewPartsLevels() {
    int found = 0;
    // Goes through the direct children of the top level only, so levels nested deeper are not
    // counted.
    for (int32_t i = 0, n = Vxi_GetChildPartsNum(0); i < n; ++i) {
        QString name;
        vxb::GetPartsName(Vxi_GetChildPartsIndex(0, i), &name);
        // The whole name must match; a level whose name has anything added to it does not count.
        if (name == U("新規パーツ")) ++found;
    }
    return found;
}
