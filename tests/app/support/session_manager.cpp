/*
 * Runs the manager's side of the X session management protocol inside the Qt event loop. Socket
 * notifiers on the listening descriptors accept connections, and one notifier for each connection
 * feeds IceProcessMessages, from which libSM calls the callbacks that NewClient installed. The
 * callbacks and the public methods share one Session, handed to libSM as client data. A save
 * starts in save(), which clears the former answers, and ends in SaveYourselfDone, so callers see
 * the answers only after the event loop has run.
 */
#include "support/session_manager.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

struct SessionManager::Session {
    SessionManager* owner = nullptr;
    QString error;
    QString address;
    int listenCount = 0;
    IceListenObj* listenObjs = nullptr;
    // The one program of the session.
    SmsConn client = nullptr;
    IceConn clientIce = nullptr;
    QSocketNotifier* clientNotifier = nullptr;
    // Set by the callback and acted on in process(), so that the connection is closed only after
    // IceProcessMessages has returned.
    bool closing = false;  // it closed its connection
    // The save under way: a log-out's (shutdown) or a checkpoint's.
    bool saving = false;
    bool shutdown = false;
    bool mayAsk = false;
    bool askedToInteract = false;
    bool cancelled = false;
    // Empty until the program reports, so that a failed save (false) can be told from one still
    // under way.
    std::optional<bool> saveDone;
    struct sigaction formerPipe {};

    void accept(IceListenObj listener);
    void process(IceConn ice, QSocketNotifier* notifier);
    void drop(IceConn ice, QSocketNotifier* notifier);
};

namespace {

// Any program of this machine is let in: the test's session is its own.
Bool LetIn(char*) { return True; }

// A connection that broke is dropped where it is read; the default handler
// would end the test.
void IgnoreIoError(IceConn) {}

SessionManager::Session* Of(SmPointer data) { return static_cast<SessionManager::Session*>(data); }

// The previous id is freed without a look at it, so each registration gets a new one. Returning 0
// tells libSM that the registration was not accepted.
Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(conn);
    if (!id) return 0;
    SmsRegisterClientReply(conn, id);
    std::free(id);
    return 1;
}

// The wish to interact is noted even when it is not granted; the grant goes out only during a save
// that allows it.
void InteractRequest(SmsConn conn, SmPointer data, int) {
    SessionManager::Session* s = Of(data);
    s->askedToInteract = true;
    if (s->saving && s->mayAsk) SmsInteract(conn);
}

// Only notes the cancellation; the program is answered when its save is done.
void InteractDone(SmsConn, SmPointer data, Bool cancelShutdown) {
    if (cancelShutdown) Of(data)->cancelled = true;
}

// A save that the program asks for itself is not started; only logOut() and checkpoint() start
// one.
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer data, Bool success) {
    SessionManager::Session* s = Of(data);
    s->saveDone = success != False;
    // The result is kept in any case, but a reply goes out only for a save that save() began. A
    // log-out that was not cancelled gets no reply here: the next message for it comes from die().
    if (!s->saving) return;
    s->saving = false;
    // A program that cancelled the end of the session is told that the
    // log-out was cancelled; after a checkpoint, that the save is complete.
    if (!s->shutdown) SmsSaveComplete(conn);
    else if (s->cancelled) SmsShutdownCancelled(conn);
}

void CloseConnection(SmsConn, SmPointer data, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    Of(data)->closing = true;
}

// libSM hands over both the properties and their array, so both are freed. Nothing is kept, which
// is why GetProperties answers with an empty list.
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
    std::free(properties);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

// Runs inside IceProcessMessages when a connection sets up session management. Each callback
// filled in below needs its bit in the mask, or libSM does not take it over.
Status NewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    SessionManager::Session* s = Of(data);
    s->client = conn;
    s->clientIce = SmsGetIceConnection(conn);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, data};
    callbacks->interact_request = {InteractRequest, data};
    callbacks->interact_done = {InteractDone, data};
    callbacks->save_yourself_request = {SaveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {SaveYourselfDone, data};
    callbacks->close_connection = {CloseConnection, data};
    callbacks->set_properties = {SetProperties, data};
    callbacks->delete_properties = {DeleteProperties, data};
    callbacks->get_properties = {GetProperties, data};
    return 1;
}

}  // namespace

// The connection is only begun here: its handshake arrives through the new notifier, and NewClient
// runs later, from process(). The notifier is a child of the owner, where the destructor finds it.
void SessionManager::Session::accept(IceListenObj listener) {
    IceAcceptStatus status{};
    IceConn ice = IceAcceptConnection(listener, &status);
    if (!ice) return;
    auto* notifier = new QSocketNotifier(IceConnectionNumber(ice), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [this, ice, notifier] { process(ice, notifier); });
}

void SessionManager::Session::process(IceConn ice, QSocketNotifier* notifier) {
    const IceProcessMessagesStatus status = IceProcessMessages(ice, nullptr, nullptr);
    // NewClient may have made this connection the program's during the call above, but it does not
    // know the notifier. It is stored here for the destructor to pass to drop().
    if (ice == clientIce && clientNotifier != notifier) clientNotifier = notifier;
    if (status != IceProcessMessagesSuccess || (ice == clientIce && closing)) drop(ice, notifier);
}

void SessionManager::Session::drop(IceConn ice, QSocketNotifier* notifier) {
    // The watch goes before its descriptor is closed.
    delete notifier;
    // Only the program's own connection resets these fields. The libSM side is cleaned up before
    // the ICE connection beneath it closes, and the answers to the last save stay readable.
    if (ice == clientIce) {
        if (client) SmsCleanUp(client);
        client = nullptr;
        clientIce = nullptr;
        clientNotifier = nullptr;
        closing = false;
    }
    // With negotiation left on, IceCloseConnection could ask the other side first and leave the
    // connection open for now.
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

SessionManager::SessionManager() : session_(std::make_unique<Session>()) {
    Session& s = *session_;
    s.owner = this;
    // Writing to a program that has gone must not end the test.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    // The former action is stored so that the destructor can put it back.
    sigaction(SIGPIPE, &ignore, &s.formerPipe);
    IceSetIOErrorHandler(IgnoreIoError);
    char why[256] = "";
    // A step that fails stores its reason and ends the constructor early; listening() looks only
    // at that text.
    if (!SmsInitialize("domora2 tests", "1.0", NewClient, &s, LetIn, sizeof why, why)) {
        s.error = QString::fromLocal8Bit(why);
        return;
    }
    if (!IceListenForConnections(&s.listenCount, &s.listenObjs, sizeof why, why)) {
        s.error = QString::fromLocal8Bit(why);
        // Reset so that the destructor finds no listeners to free.
        s.listenObjs = nullptr;
        s.listenCount = 0;
        return;
    }
    std::vector<IceListenObj> local;
    for (int i = 0; i < s.listenCount; ++i) {
        IceListenObj listener = s.listenObjs[i];
        IceSetHostBasedAuthProc(listener, LetIn);
        auto* notifier = new QSocketNotifier(IceGetListenConnectionNumber(listener), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [&s, listener] { s.accept(listener); });
        char* id = IceGetListenConnectionString(listener);
        const QString name = QString::fromLocal8Bit(id);
        std::free(id);
        // Every listener is watched, but only local ones go into the address:
        // "local/host:/tmp/.ICE-unix/12" is taken, "tcp/host:4000" is not.
        if (name.startsWith(QLatin1String("local/")) || name.startsWith(QLatin1String("unix/")))
            local.push_back(listener);
    }
    if (local.empty()) {
        s.error = QStringLiteral("no address on this machine");
        return;
    }
    // The names are joined with commas into one string, the form SESSION_MANAGER takes; the caller
    // has to free it.
    char* ids = IceComposeNetworkIdList(static_cast<int>(local.size()), local.data());
    s.address = QString::fromLocal8Bit(ids);
    std::free(ids);
}

SessionManager::~SessionManager() {
    Session& s = *session_;
    // This goes before the loop below, which would delete the notifier that drop() deletes as
    // well.
    if (s.clientIce) s.drop(s.clientIce, s.clientNotifier);
    // The listeners' watches go with this object, after their descriptors
    // are closed: they are taken off first.
    for (QSocketNotifier* n : findChildren<QSocketNotifier*>()) delete n;
    if (s.listenObjs) IceFreeListenObjs(s.listenCount, s.listenObjs);
    // Put back last, so that writes made while closing still find the signal ignored.
    sigaction(SIGPIPE, &s.formerPipe, nullptr);
}

bool SessionManager::listening() const { return session_->error.isEmpty(); }

QString SessionManager::error() const { return session_->error; }

QString SessionManager::address() const { return session_->address; }

bool SessionManager::clientConnected() const { return session_->client != nullptr; }

void SessionManager::logOut(bool mayAsk) { save(true, mayAsk); }

void SessionManager::checkpoint(bool mayAsk) { save(false, mayAsk); }

void SessionManager::save(bool shutdown, bool mayAsk) {
    Session& s = *session_;
    // Without a program nothing is sent, and the answers to the last save stay as they were.
    if (!s.client) return;
    s.saving = true;
    s.shutdown = shutdown;
    s.mayAsk = mayAsk;
    s.askedToInteract = false;
    s.cancelled = false;
    s.saveDone.reset();
    // Asks for both global and local data and, with the last argument, not for a hurried save. The
    // call does not wait: the answers arrive through the callbacks.
    SmsSaveYourself(s.client, SmSaveBoth, shutdown ? True : False, mayAsk ? SmInteractStyleAny : SmInteractStyleNone,
                    False);
    IceFlush(s.clientIce);
}

// Leaves the connection open: clientConnected() stays true until the program closes its end and
// process() drops it.
void SessionManager::die() {
    Session& s = *session_;
    if (!s.client) return;
    SmsDie(s.client);
    IceFlush(s.clientIce);
}

bool SessionManager::askedToInteract() const { return session_->askedToInteract; }

bool SessionManager::cancelledLogOut() const { return session_->cancelled; }

std::optional<bool> SessionManager::saveDone() const { return session_->saveDone; }
