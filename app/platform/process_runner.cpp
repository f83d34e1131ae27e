/*
 * Starts outside programs through QProcess, behind a service that can be exchanged. Processes()
 * gives the runner last set, or the QProcess one when none is set. runAndWait holds its caller in
 * a nested event loop until the program ends, while startDetached and openDocument do not wait for
 * the end. The fake runner puts itself in place for its lifetime and plays back the results pushed
 * into it.
 */
#include "platform/process_runner.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>

namespace Plt {

namespace {

class QtProcessRunner : public ProcessRunner {
public:
    ProcessResult runAndWait(const ProcessRequest& request) override {
        QProcess process;
        if (!request.workingDirectory.isEmpty()) process.setWorkingDirectory(request.workingDirectory);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) loop.quit();
        });
        process.start(request.program, request.arguments);
        ProcessResult result;
        // Waits without a time limit. On failure the result keeps its defaults: not started, exit
        // code -1.
        if (!process.waitForStarted(-1)) return result;
        result.started = true;
        if (process.state() != QProcess::NotRunning) {
            // The wait box is application-modal: its Cancel is the only input.
            QProgressDialog wait(QString::fromUtf8("外部プログラムの終了を待っています．．．"),
                                 QString::fromUtf8("キャンセル"), 0, 0);
            wait.setWindowModality(Qt::ApplicationModal);
            wait.setMinimumDuration(0);
            QObject::connect(&wait, &QProgressDialog::canceled, &loop, [&] {
                result.cancelled = true;
                process.kill();
            });
            if (qobject_cast<QApplication*>(QCoreApplication::instance())) wait.show();
            // Asked again because the program may have ended while the box was set up. A quit()
            // before exec() has no effect, so the loop would then wait for a signal that has
            // already passed.
            if (process.state() != QProcess::NotRunning) loop.exec();
            if (result.cancelled && process.state() != QProcess::NotRunning) process.waitForFinished(-1);
        }
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
        return result;
    }
    bool startDetached(const ProcessRequest& request) override {
        return QProcess::startDetached(request.program, request.arguments, request.workingDirectory);
    }
};

// Not owned; whoever sets a runner must keep it alive until it is replaced.
ProcessRunner* g_runner = nullptr;

}  // namespace

bool ProcessRunner::openDocument(const QString& path, std::function<void()> failed) {
    // The opener's exit tells whether a program took the document. It may
    // run as long as that program does, so it is not waited for: it belongs
    // to nobody here and outlives the end of this program.
    auto* opener = new QProcess;
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int code, QProcess::ExitStatus status) {
        // Called from a signal of the opener itself, so it must not be deleted on the spot.
        opener->deleteLater();
        if ((code != 0 || status != QProcess::NormalExit) && failed) failed();
    });
    // A leading dash would be read as an option: "-a.pdf" becomes "./-a.pdf", the same file.
    opener->start(QStringLiteral("xdg-open"), {path.startsWith(u'-') ? QStringLiteral("./") + path : path});
    if (opener->waitForStarted(-1)) return true;
    // finished() does not come for a program that never started, so the handler above cannot free
    // it.
    delete opener;
    return false;
}

ProcessRunner& Processes() {
    static QtProcessRunner qtRunner;
    return g_runner ? *g_runner : qtRunner;
}

void SetProcesses(ProcessRunner* runner) { g_runner = runner; }

// The earlier runner is saved before this one takes its place, so nested fakes must end in reverse
// order.
FakeProcessRunner::FakeProcessRunner() : previous_(g_runner) { SetProcesses(this); }

FakeProcessRunner::~FakeProcessRunner() { SetProcesses(previous_); }

ProcessResult FakeProcessRunner::runAndWait(const ProcessRequest& request) {
    requests_.append(request);
    // Runs before the script is read, so the callback can still push the answer to this very
    // request.
    if (onRun) onRun(request);
    if (!results_.isEmpty()) return results_.takeFirst();
    ProcessResult clean;
    clean.started = true;
    clean.exitCode = 0;
    return clean;
}

bool FakeProcessRunner::startDetached(const ProcessRequest& request) {
    requests_.append(request);
    if (onRun) onRun(request);
    return results_.isEmpty() ? true : results_.takeFirst().started;
}

bool FakeProcessRunner::openDocument(const QString& path, std::function<void()> failed) {
    documents_.append(path);
    const ProcessResult result = results_.isEmpty() ? ProcessResult{true, false, 0, false} : results_.takeFirst();
    // Unlike the real opener, `failed` runs here before the function returns.
    if (result.started && result.exitCode > 0 && failed) failed();
    return result.started;
}

}  // namespace Plt
