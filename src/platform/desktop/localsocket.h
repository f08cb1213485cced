#pragma once

#include "platform/desktop/posixfile.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

namespace tockbell {

using Deadline = std::chrono::steady_clock::time_point;

// Where a local (Unix) stream socket listens: a socket file, or a name in Linux's abstract
// namespace. A name has no file anyone could remove, belongs to the network namespace, and is
// freed by the kernel when the socket holding it closes, however its process ends.
class LocalAddress {
public:
    // None: it fits no socket address.
    LocalAddress() = default;
    static LocalAddress file(const QString &path);
    static LocalAddress abstractName(const QByteArray &name);

    bool isAbstract() const { return m_abstract; }
    // The path, or "@name" as ss(8) and /proc/net/unix show a name.
    QString text() const;
    // False when it does not fit: empty, or longer than a socket address holds.
    bool fill(sockaddr_un &address, socklen_t &size) const;

    bool operator==(const LocalAddress &other) const = default;

private:
    LocalAddress(QByteArray bytes, bool abstract) : m_bytes(std::move(bytes)), m_abstract(abstract)
    {
    }
    QByteArray m_bytes;
    bool m_abstract = false;
};

// A non-blocking, close-on-exec stream socket: nothing the program starts inherits it.
UniqueFd localStreamSocket();

enum class ConnectOutcome {
    Connected,
    // Nobody listens there (nothing there, or a socket nobody takes connections on).
    Refused,
    // A listener whose queue stayed full until the deadline.
    NoRoom,
    Failed,
};

// Connects the non-blocking socket fd to address by the deadline; errno tells why when Failed.
ConnectOutcome connectLocal(int fd, const LocalAddress &address, Deadline deadline);

// The user id of the process at the other end of a connected socket; for the end that
// connected, that of the process that made the listener listen. Set by the kernel, not by the peer.
std::optional<uid_t> peerUid(int fd);

// Waits for events on fd until the deadline; false when it passed first.
bool waitFor(int fd, short events, Deadline deadline);

} // namespace tockbell
