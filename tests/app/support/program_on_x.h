// The program as a process of its own on an X server of the test's, worked
// through its real windows with the keyboard as a user works it: for the
// ends that come from outside (a log-out, the end of the session, a
// signal, the X server gone).
#ifndef DOMORA2_TESTS_PROGRAM_ON_X_H
#define DOMORA2_TESTS_PROGRAM_ON_X_H

#include <QProcess>
#include <QString>
#include <QStringList>

#include <map>

class SessionManager;
class XDesk;
class XServer;

// Generous bounds for a busy machine.
inline constexpr int kProgramStartMs = 120000;
inline constexpr int kProgramEndMs = 60000;

// The program on `server`, with the settings and data folder of the test's
// environment (a SettingsSandbox) and a temporary folder of its own; one
// of the session of `manager` when given. `arguments`: the sample house
// unless given; `environment` changes the program's environment (an empty
// value takes the variable out).
class ProgramOnX {
public:
#ifdef DOMORA2_BINARY
    ProgramOnX(const XServer& server, const QString& tmp, const SessionManager* manager = nullptr,
               const QStringList& arguments = {SampleHouse()},
               const std::map<QString, QString>& environment = {}) {
        // The test that runs it names the program it built.
        start(QStringLiteral(DOMORA2_BINARY), server, tmp, manager, arguments, environment);
    }
#endif
    ~ProgramOnX();
    ProgramOnX(const ProgramOnX&) = delete;
    ProgramOnX& operator=(const ProgramOnX&) = delete;

    static QString SampleHouse();

    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    // Whether it ended with `code` (and not on a signal) within the bound.
    bool endsWith(int code);
    // Whether it ended, with whatever code (and not on a signal of its
    // own), within the bound.
    bool ends();
    // All it said on standard error so far.
    QString said();

private:
    void start(const QString& binary, const XServer& server, const QString& tmp, const SessionManager* manager,
               const QStringList& arguments, const std::map<QString, QString>& environment);

    QProcess process_;
    QByteArray said_;
};

// A window of the process whose title holds `text`, once one shows; 0 when
// none came, or the process ended first.
unsigned long WindowOf(const XDesk& desk, qint64 pid, const QString& text);

// A new parts level made in the program's main window (its title holding
// `title`), under the name its dialog proposes (Ctrl+H, Enter): true once
// the dialog has gone and the window's title says that the scene has
// changed. Without `made`, the dialog is cancelled (Escape): true once it
// has gone, nothing changed.
bool NewParts(const XDesk& desk, qint64 pid, const QString& title = QStringLiteral("house.vxs"), bool made = true);
// The dialog of a new parts level opened in the main window and left open:
// its window, or 0.
unsigned long OpenNewPartsDialog(const XDesk& desk, qint64 pid, const QString& title = QStringLiteral("house.vxs"));

// The work folders of runs in `tmp`.
QStringList WorkFolders(const QString& tmp);

// The abnormal-end mark of the settings in force: 1, 0, or -1 when the
// store does not hold it.
int StoredAbend();

// The parts directly below the top level of the scene in this process that
// are named as a new parts level is.
int NewPartsLevels();

#endif
