// A desktop's session manager for one test, speaking the X session
// management protocol (libSM over ICE) as a desktop's does: a program
// started with address() in SESSION_MANAGER registers with it, and it sends
// the program what a log-out sends. Its work runs in the test's event loop
// (wait with QTRY_ or QTest::qWaitFor).
#ifndef DOMORA2_TESTS_SESSION_MANAGER_H
#define DOMORA2_TESTS_SESSION_MANAGER_H

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class SessionManager : public QObject {
public:
    SessionManager();
    ~SessionManager() override;
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Whether it listens; why not when it does not.
    bool listening() const;
    QString error() const;
    // The value of SESSION_MANAGER for the programs of this session (its
    // addresses on this machine only).
    QString address() const;

    // Whether a program has registered and is still connected.
    bool clientConnected() const;

    // The log-out: asks the program to save itself for the end of the
    // session (its data and its state), letting it ask the user
    // (`mayAsk`, interaction granted when it asks) or not. A program that
    // cancels the end of the session is told, once it is done, that the
    // log-out was cancelled.
    void logOut(bool mayAsk);
    // A checkpoint: asks the program to save itself (its data and its
    // state) while the session goes on, as a desktop does when it saves the
    // session or on a timer; letting it ask the user or not. Told, once it
    // is done, that the save is complete.
    void checkpoint(bool mayAsk);
    // Tells the program to die (the end of the session).
    void die();

    // What the program answered to the last log-out or checkpoint: whether it asked to
    // talk to the user, whether it cancelled the log-out when it was done
    // talking, and its "save yourself done" (success), once it came.
    bool askedToInteract() const;
    bool cancelledLogOut() const;
    std::optional<bool> saveDone() const;

    struct Session;

private:
    void save(bool shutdown, bool mayAsk);

    std::unique_ptr<Session> session_;
};

#endif
