#pragma once

#include "platform/desktop/localsocket.h"
#include "platform/desktop/posixfile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <list>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace tockbell {

// What a second start may hand to the running instance.
enum class InstanceRequest {
    OpenSettings,
    ShowMessage,
};

// The socket file beside a lock file, in the same private folder (0700).
QString instanceChannelPath(const QString &lockPath);

// The running instance's end of the channel. A second start writes one line, "/SET" or "/MES",
// and goes; this side takes connections of the same user only, reads each without blocking and
// drops it at the first byte that cannot belong to one of those lines, at its end, or after a
// short silence, so no client can hold the program up.
class InstanceListener final : public QObject {
    Q_OBJECT
public:
    explicit InstanceListener(QObject *parent = nullptr);
    ~InstanceListener() override;
    InstanceListener(const InstanceListener &) = delete;
    InstanceListener &operator=(const InstanceListener &) = delete;

    // Takes the place of a socket a previous instance left at path (anything else there is
    // left alone and refused); the caller holds the lock file beside it, so nobody else
    // listens there. False with errorText() on failure.
    bool listen(const QString &path);
    // Takes over a socket that already listens (under a name, which has no file to remove).
    void adopt(UniqueFd listening);
    QString errorText() const { return m_error; }
    // Connections being read now.
    int connectionCount() const { return int(m_connections.size()); }

    // More connections than this at once: the oldest is dropped to make room.
    static constexpr int kMaxConnections = 4;
    // A connection that has said nothing complete by then is dropped.
    static constexpr int kSilenceMs = 1000;

signals:
    // Queued after the connection is gone, so a handler may run its own event loop.
    void requestReceived(tockbell::InstanceRequest request);

private:
    struct Connection {
        UniqueFd fd;
        QSocketNotifier *notifier = nullptr;
        QTimer *silence = nullptr;
        QByteArray bytes;
    };
    using Iterator = std::list<Connection>::iterator;

    void acceptPending();
    void readFrom(Iterator connection);
    void drop(Iterator connection);
    void close();

    UniqueFd m_fd;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    std::list<Connection> m_connections;
};

// Hands request to the first of addresses where a process of this same user listens and takes
// the line, and returns within a fraction of a second for each: false when none did (no
// instance, one that does not take requests, or a listener of another user, which is never
// written to).
bool sendToRunningInstance(const QList<LocalAddress> &addresses, InstanceRequest request);
bool sendToRunningInstance(const LocalAddress &address, InstanceRequest request);

} // namespace tockbell
