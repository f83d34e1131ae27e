// Outside programs are started through one service (an argument list, never
// a shell string) that tests replace.
#ifndef DOMORA2_PLATFORM_PROCESS_RUNNER_H
#define DOMORA2_PLATFORM_PROCESS_RUNNER_H

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Plt {

struct ProcessRequest {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // empty: the current folder
};

struct ProcessResult {
    bool started = false;   // the program could be started
    bool crashed = false;   // it ended abnormally
    int exitCode = -1;
    bool cancelled = false;  // the user stopped the wait (the program was ended)
    bool ok() const { return started && !crashed && !cancelled && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Starts the program and waits for its end; the event loop keeps
    // running, the other windows take no input, and a wait box offers
    // Cancel, which ends the program.
    virtual ProcessResult runAndWait(const ProcessRequest& request) = 0;
    // Starts the program and leaves it running. False when it cannot start.
    virtual bool startDetached(const ProcessRequest& request) = 0;
    // Opens a document with the program the desktop associates with its
    // kind (the desktop's opener). False when the opener cannot start;
    // when it starts but then reports that it could not open the document
    // (no program for it), `failed` runs (later, from the event loop).
    virtual bool openDocument(const QString& path, std::function<void()> failed = {});
};

ProcessRunner& Processes();
void SetProcesses(ProcessRunner* runner);  // null: QProcess again

// For tests: records every request and answers from a script (default: a
// clean exit). `onRun` lets a test act as the program (write its files).
// Installs itself while it lives.
class FakeProcessRunner : public ProcessRunner {
public:
    FakeProcessRunner();
    ~FakeProcessRunner() override;
    ProcessResult runAndWait(const ProcessRequest& request) override;
    bool startDetached(const ProcessRequest& request) override;
    // Records the document; answers from the script like startDetached,
    // and a scripted start with an exit code above 0 runs `failed`.
    bool openDocument(const QString& path, std::function<void()> failed = {}) override;
    const QStringList& documents() const { return documents_; }
    void push(ProcessResult result) { results_.append(result); }
    const QList<ProcessRequest>& requests() const { return requests_; }
    std::function<void(const ProcessRequest&)> onRun;

private:
    QList<ProcessResult> results_;
    QList<ProcessRequest> requests_;
    QStringList documents_;
    ProcessRunner* previous_ = nullptr;
};

}  // namespace Plt

#endif
