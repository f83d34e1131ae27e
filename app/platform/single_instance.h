// One running instance per user and settings store. The first instance
// listens on a local socket in the user's private runtime folder; a later
// start connects, hands its file name over and ends. A socket file left by
// an instance that died is removed when nobody answers on it.
#ifndef DOMORA2_PLATFORM_SINGLE_INSTANCE_H
#define DOMORA2_PLATFORM_SINGLE_INSTANCE_H

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace Plt {

// The socket of this user: $XDG_RUNTIME_DIR/domora2-<uid>, with a tag of
// the settings folder when VXENG_USER_SETTINGS names one (instances on
// different settings stores do not meet).
QString InstanceServerName();

class InstanceLink : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,     // listening; hand-overs arrive as fileHandedOver
        Second,    // another instance answers; hand the file over and end
        Alone,     // no socket could be made; runs without hand-overs
    };

    explicit InstanceLink(QString name = InstanceServerName(), QObject* parent = nullptr);
    ~InstanceLink() override;

    // Decides the role; only the first call does anything.
    Role claim();
    Role role() const { return role_; }
    const QString& name() const { return name_; }

    // Second instance: sends the file name (empty for none; any character
    // a path can hold). The hand-over is done once the whole name lies in
    // the running instance's socket: it takes the name when it is free to,
    // however long it is busy or stopped meanwhile, and this start does not
    // wait for it. False when the running instance went away first (or a
    // name cannot go over).
    bool handOver(const QString& fileName, int timeoutMs = 5000);

    // First instance at its end: it takes no more hand-overs. The socket
    // goes, so that a later start runs on its own, and a name not yet
    // taken is let go (its start has ended already, before this one's end
    // began).
    void stopTakingHandOvers();

signals:
    // A file name (possibly empty) from a later start; sent from the event
    // loop once the connection's handler has returned, never from inside it.
    void fileHandedOver(const QString& fileName);

private:
    void acceptConnections();
    void readHandOver(QLocalSocket* socket);

    QString name_;
    Role role_ = Role::Alone;
    bool claimed_ = false;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<QLocalSocket> client_;
};

}  // namespace Plt

#endif
