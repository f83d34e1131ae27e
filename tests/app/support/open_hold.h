// The files one process opens in a folder, held open-pending by the kernel
// (fanotify's permission events) until the test lets them go: the process
// stops right at the point where it first opens a file there, however fast
// or slow the machine, so that a test can act while it is there. Root only.
#ifndef DOMORA2_TESTS_OPEN_HOLD_H
#define DOMORA2_TESTS_OPEN_HOLD_H

#include <QObject>
#include <QString>

#include <vector>

class QSocketNotifier;

class OpenHold : public QObject {
public:
    // Watches the opens in `folder` (its files, not its sub-folders); the
    // opens of process `pid` wait while held (the test's own, and every
    // other process's, go on at once). marked() false where the kernel
    // does not let this process watch (it needs root).
    explicit OpenHold(const QString& folder, qint64 pid);
    ~OpenHold() override;
    OpenHold(const OpenHold&) = delete;
    OpenHold& operator=(const OpenHold&) = delete;

    bool marked() const { return fd_ >= 0; }
    // Whether the process waits in an open now (the test's event loop
    // reads the kernel's events).
    bool holding() const { return !held_.empty(); }
    // The file the process waits to open; empty when it does not.
    QString heldFile() const;
    // Lets the opens that wait go on, and every later one.
    void release();

private:
    void read();
    void answer(int fd);

    int fd_ = -1;
    qint64 pid_ = 0;
    bool released_ = false;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> held_;  // the event descriptors of the opens that wait
};

#endif
