/*
 * Speaks the X session management protocol through libSM and turns its callbacks into Qt signals.
 * The constructor connects, describes the program to the manager and watches the ICE socket; when
 * that becomes readable, readMessages lets the library parse the input, which runs the callbacks,
 * and these queue the signals. The answers are sent only between a save request and
 * saveYourselfDone, a span kept in saving_. After an I/O error the connection is dropped and the
 * answers do nothing.
 */
#include "platform/session_client.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace Plt {

namespace {

constexpr char kAddressVariable[] = "SESSION_MANAGER";

SmcConn Conn(void* connection) { return static_cast<SmcConn>(connection); }

// A connection that broke is dropped where it is read; the library's own
// handler would end the process.
void IgnoreIoError(IceConn) {}

void SetProperty(SmcConn conn, const char* name, const char* type, std::vector<QByteArray> values) {
    // The entries point into the byte arrays of `values`, which is this function's own copy and so
    // outlives the call that reads them.
    std::vector<SmPropValue> held(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        held[i].length = static_cast<int>(values[i].size());
        held[i].value = values[i].data();
    }
    SmProp prop{const_cast<char*>(name), const_cast<char*>(type), static_cast<int>(held.size()), held.data()};
    SmProp* props[] = {&prop};
    SmcSetProperties(conn, 1, props);
}

// What the protocol asks every program to tell before its first save is
// done: the program, its user, and how to start it again. The program keeps
// no state of a session of its own: it starts again as a plain start does,
// when it was running at the log-out (as the toolkit had it).
void TellProgram(SmcConn conn) {
    const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
    QByteArray user;
    // A user id without a passwd entry leaves the name empty; the property is sent all the same.
    if (const passwd* entry = ::getpwuid(::geteuid())) user = entry->pw_name;
    SetProperty(conn, SmProgram, SmARRAY8, {program});
    SetProperty(conn, SmUserID, SmARRAY8, {user});
    // The command is the bare program path, so arguments of the present start are not repeated at
    // a restart.
    SetProperty(conn, SmRestartCommand, SmLISTofARRAY8, {program});
    SetProperty(conn, SmCloneCommand, SmLISTofARRAY8, {program});
    SetProperty(conn, SmRestartStyleHint, SmCARD8, {QByteArray(1, char(SmRestartIfRunning))});
}

SessionClient* Of(SmPointer data) { return static_cast<SessionClient*>(data); }

}  // namespace

// An unset variable gives an empty address, which the constructor takes as "no session manager".
QByteArray TakeSessionManagerAddress() {
    const QByteArray address = qgetenv(kAddressVariable);
    qunsetenv(kAddressVariable);
    return address;
}

SessionClient::SessionClient(const QByteArray& address, QObject* parent) : QObject(parent) {
    if (address.isEmpty()) return;
    // The programs this one starts belong to the session as it does.
    qputenv(kAddressVariable, address);
    IceSetIOErrorHandler(IgnoreIoError);

    SmcCallbacks callbacks{};
    callbacks.save_yourself.callback = [](SmcConn, SmPointer data, int saveType, Bool shutdown, int interactStyle,
                                          Bool) {
        SessionClient* self = Of(data);
        // Set here and not with the queued signal, since the answers are refused while it is
        // false.
        self->saving_ = true;
        const bool end = shutdown != False;
        const bool mayAsk = interactStyle == SmInteractStyleAny;
        // Global and both-type saves count as the user's work. A log-out with SmSaveBoth and
        // SmInteractStyleAny arrives as saveYourself(true, true, true); a local checkpoint without
        // interaction as (false, false, false).
        const bool work = saveType != SmSaveLocal;
        // With `self` as the context, a call still queued when the object is destroyed is
        // discarded.
        QMetaObject::invokeMethod(
            self, [self, end, mayAsk, work] { emit self->saveYourself(end, mayAsk, work); }, Qt::QueuedConnection);
    };
    callbacks.save_yourself.client_data = this;
    callbacks.die.callback = [](SmcConn, SmPointer data) {
        SessionClient* self = Of(data);
        QMetaObject::invokeMethod(self, [self] { emit self->die(); }, Qt::QueuedConnection);
    };
    callbacks.die.client_data = this;
    callbacks.save_complete.callback = [](SmcConn, SmPointer) {};
    callbacks.save_complete.client_data = this;
    // saving_ stays set: the save request still has to be closed with saveYourselfDone.
    callbacks.shutdown_cancelled.callback = [](SmcConn, SmPointer data) {
        SessionClient* self = Of(data);
        QMetaObject::invokeMethod(self, [self] { emit self->shutdownCancelled(); }, Qt::QueuedConnection);
    };
    callbacks.shutdown_cancelled.client_data = this;

    QByteArray ids = address;
    char* id = nullptr;
    char why[256] = "";
    // The null previous id registers the program as a new client; the id it gets back is allocated
    // by the library and freed below, unused.
    SmcConn conn = SmcOpenConnection(ids.data(), this, SmProtoMajor, SmProtoMinor,
                                     SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                                         SmcShutdownCancelledProcMask,
                                     &callbacks, nullptr, &id, sizeof why, why);
    std::free(id);
    if (!conn) {
        qWarning("domora2: session manager: %s", why);
        return;
    }
    connection_ = conn;
    TellProgram(conn);
    IceConn ice = SmcGetIceConnection(conn);
    IceFlush(ice);
    notifier_ = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionClient::readMessages);
}

SessionClient::~SessionClient() {
    if (!connection_) return;
    // After drop() the early return above is taken, so nothing is closed twice.
    delete notifier_;
    SmcCloseConnection(Conn(connection_), 0, nullptr);
}

void SessionClient::readMessages() {
    if (!connection_) return;
    if (IceProcessMessages(SmcGetIceConnection(Conn(connection_)), nullptr, nullptr) ==
        IceProcessMessagesIOError)
        drop();
}

void SessionClient::drop() {
    // The watch goes before its descriptor is closed.
    delete notifier_;
    notifier_ = nullptr;
    // Without this, closing would first negotiate with a peer that no longer answers.
    IceSetShutdownNegotiation(SmcGetIceConnection(Conn(connection_)), False);
    SmcCloseConnection(Conn(connection_), 0, nullptr);
    connection_ = nullptr;
    saving_ = false;
}

// The grant comes in later through readMessages, so the event loop must keep running until then.
void SessionClient::requestInteraction() {
    if (!connection_ || !saving_) return;
    SmcInteractRequest(
        Conn(connection_), SmDialogNormal,
        [](SmcConn, SmPointer data) {
            SessionClient* self = Of(data);
            QMetaObject::invokeMethod(self, [self] { emit self->interactionGranted(); }, Qt::QueuedConnection);
        },
        this);
    IceFlush(SmcGetIceConnection(Conn(connection_)));
}

void SessionClient::interactionDone(bool cancelShutdown) {
    if (!connection_ || !saving_) return;
    SmcInteractDone(Conn(connection_), cancelShutdown ? True : False);
    IceFlush(SmcGetIceConnection(Conn(connection_)));
}

void SessionClient::saveYourselfDone(bool success) {
    if (!connection_ || !saving_) return;
    // Cleared before sending, so a second call is ignored until the next save request.
    saving_ = false;
    SmcSaveYourselfDone(Conn(connection_), success ? True : False);
    IceFlush(SmcGetIceConnection(Conn(connection_)));
}

}  // namespace Plt
