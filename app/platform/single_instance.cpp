#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace Plt {

namespace {

// One hand-over: the file name's bytes as the file system has them and a
// NUL (which no path holds, so every other byte, line feeds included,
// arrives as sent). The running instance answers with one byte once it has
// taken the name, for a client that waits to know; a later start of the
// program does not wait (the name is safe in the socket once written).
constexpr char kEndOfName = '\0';
constexpr char kTaken = '1';
constexpr int kConnectTimeoutMs = 1000;
// Longest name taken (the longest path Linux opens is 4096 bytes).
constexpr qsizetype kMaxNameBytes = 64 * 1024;
// The bytes read so far from a connection.
constexpr char kBufferProperty[] = "handOverBytes";

}  // namespace

QString InstanceServerName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QString name = QStringLiteral("domora2-%1").arg(static_cast<qulonglong>(getuid()));
    const QByteArray store = qgetenv("VXENG_USER_SETTINGS");
    if (!store.isEmpty())
        name += u'-' + QString::fromLatin1(
                           QCryptographicHash::hash(store, QCryptographicHash::Sha1).toHex().left(12));
    return folder + u'/' + name;
}

InstanceLink::InstanceLink(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

InstanceLink::~InstanceLink() = default;

InstanceLink::Role InstanceLink::claim() {
    if (claimed_) return role_;
    claimed_ = true;
    // Two starts at the same moment must not both take the socket: the
    // test for a running instance and the listening happen under a lock.
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    const bool locked = lock.tryLock(5000);

    auto probe = std::make_unique<QLocalSocket>();
    probe->connectToServer(name_);
    if (probe->waitForConnected(kConnectTimeoutMs)) {
        client_ = std::move(probe);
        return role_ = Role::Second;
    }
    // Nobody answers: whatever socket file is there is stale.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!locked || !server_->listen(name_)) {
        delete server_;
        server_ = nullptr;
        return role_ = Role::Alone;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceLink::acceptConnections);
    return role_ = Role::First;
}

bool InstanceLink::handOver(const QString& fileName, int timeoutMs) {
    if (role_ != Role::Second || !client_) return false;
    QByteArray message = QFile::encodeName(fileName);
    // No path holds a NUL, and the running instance takes no longer name.
    if (message.contains(kEndOfName) || message.size() > kMaxNameBytes) return false;
    message += kEndOfName;
    // Written into the socket of a running instance, the name stays there
    // until that instance reads it, also after this start has ended and
    // while the instance is busy (its start-up, a long load) or stopped.
    // Only when it has gone does the write fail.
    client_->write(message);
    bool written = true;
    while (written && client_->bytesToWrite() > 0) written = client_->waitForBytesWritten(timeoutMs);
    written = written && client_->state() == QLocalSocket::ConnectedState;
    client_->disconnectFromServer();
    return written;
}

void InstanceLink::stopTakingHandOvers() {
    if (!server_) return;
    server_->close();
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) socket->abort();
    delete server_;
    server_ = nullptr;
    role_ = Role::Alone;
}

void InstanceLink::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readHandOver(socket); });
        readHandOver(socket);
    }
}

void InstanceLink::readHandOver(QLocalSocket* socket) {
    QByteArray bytes = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    const qsizetype end = bytes.indexOf(kEndOfName);
    if (end < 0) {
        if (bytes.size() > kMaxNameBytes) {
            socket->abort();  // no name is that long
            return;
        }
        socket->setProperty(kBufferProperty, bytes);
        return;
    }
    socket->setProperty(kBufferProperty, QByteArray());
    socket->write(QByteArray(1, kTaken));
    socket->flush();
    // The name is handed on once this handler has returned: whoever takes
    // it may show boxes, whose event loops see the later start hang up and
    // its socket deleted while the socket is still inside this call.
    QMetaObject::invokeMethod(
        this, [this, name = QFile::decodeName(bytes.left(end))] { emit fileHandedOver(name); },
        Qt::QueuedConnection);
}

}  // namespace Plt
