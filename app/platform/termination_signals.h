// SIGTERM, SIGINT and SIGHUP (a log-out, kill, Ctrl+C in the starting
// terminal) delivered to the event loop: the handler only writes the signal's
// number into a socket pair, and `arrived` is sent from the loop, where the
// program can end through its normal shut-down.
#ifndef DOMORA2_PLATFORM_TERMINATION_SIGNALS_H
#define DOMORA2_PLATFORM_TERMINATION_SIGNALS_H

#include <QObject>

class QSocketNotifier;

namespace Plt {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers (one watcher per process); the signals' former
    // handling comes back when it goes.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the handlers could not be installed.
    bool installed() const { return installed_; }

signals:
    void arrived(int signalNumber);

private:
    void readSignals();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace Plt

#endif
