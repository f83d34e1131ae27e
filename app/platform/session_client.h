// The desktop's session manager as the program meets it: the X session
// management protocol (libSM over ICE), spoken by the program itself. The
// toolkit's own session support does not tell the program whether a request
// to save itself is a checkpoint (the desktop saves its session, or saves it
// on a timer, and goes on) or the end of the session (a log-out); the
// program must end at the one and run on after the other.
#ifndef DOMORA2_PLATFORM_SESSION_CLIENT_H
#define DOMORA2_PLATFORM_SESSION_CLIENT_H

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace Plt {

// Takes the session manager's address (SESSION_MANAGER) out of the
// environment, so that the toolkit, started after, does not register the
// program with it as well. Called before the application object is made;
// SessionClient puts it back for the programs this one starts.
QByteArray TakeSessionManagerAddress();

class SessionClient : public QObject {
    Q_OBJECT
public:
    // Registers with the session manager at `address` (nothing when it is
    // empty or does not answer: connected() tells).
    explicit SessionClient(const QByteArray& address, QObject* parent = nullptr);
    ~SessionClient() override;
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // The answers to a request to save: the wish to talk to the user
    // (interactionGranted comes when it is the program's turn), the end of
    // that talk (with the wish to cancel the log-out), and the save done.
    // Each is sent at once.
    void requestInteraction();
    void interactionDone(bool cancelShutdown);
    void saveYourselfDone(bool success);

signals:
    // The session asks the program to save itself: for the end of the
    // session (`shutdown`, a log-out) or as a checkpoint it goes on after;
    // whether the program may talk to the user (`mayAsk`); whether the
    // user's work is asked for (`data`: false when only the program's own
    // state is). Sent from the event loop, outside the protocol's reading.
    void saveYourself(bool shutdown, bool mayAsk, bool data);
    void interactionGranted();
    // The session ends: the program is to end now.
    void die();
    // The log-out that asked the program to save was cancelled.
    void shutdownCancelled();

private:
    void readMessages();
    void drop();

    void* connection_ = nullptr;  // SmcConn
    QSocketNotifier* notifier_ = nullptr;
    bool saving_ = false;         // a save-yourself waits for its done
};

}  // namespace Plt

#endif
