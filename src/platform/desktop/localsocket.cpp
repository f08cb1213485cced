#include "platform/desktop/localsocket.h"

#include <QFile>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <thread>

namespace tockbell {

LocalAddress LocalAddress::file(const QString &path)
{
    return LocalAddress(QFile::encodeName(path), false);
}

LocalAddress LocalAddress::abstractName(const QByteArray &name)
{
    return LocalAddress(name, true);
}

QString LocalAddress::text() const
{
    return m_abstract ? QLatin1Char('@') + QString::fromLocal8Bit(m_bytes)
                      : QFile::decodeName(m_bytes);
}

bool LocalAddress::fill(sockaddr_un &address, socklen_t &size) const
{
    address = {};
    address.sun_family = AF_UNIX;
    // A name starts with a NUL and is exactly as long as given; a path ends with one.
    const qsizetype room = qsizetype(sizeof address.sun_path) - 1;
    if (m_bytes.isEmpty() || m_bytes.size() > room || m_bytes.contains('\0'))
        return false;
    std::memcpy(address.sun_path + (m_abstract ? 1 : 0), m_bytes.constData(),
                size_t(m_bytes.size()));
    size = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(m_bytes.size()) + 1);
    return true;
}

UniqueFd localStreamSocket()
{
    return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

ConnectOutcome connectLocal(int fd, const LocalAddress &address, Deadline deadline)
{
    sockaddr_un raw{};
    socklen_t size = 0;
    if (!address.fill(raw, size)) {
        errno = ENAMETOOLONG;
        return ConnectOutcome::Failed;
    }
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&raw), size) == 0)
            return ConnectOutcome::Connected;
        switch (errno) {
        case EINTR:
            continue;
        case EINPROGRESS: {
            int error = 0;
            socklen_t length = sizeof error;
            if (!waitFor(fd, POLLOUT, deadline))
                return ConnectOutcome::NoRoom;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                return ConnectOutcome::Failed;
            errno = error;
            return error == 0 ? ConnectOutcome::Connected : ConnectOutcome::Failed;
        }
        case ECONNREFUSED:
        case ENOENT:
        case ENOTDIR:
            return ConnectOutcome::Refused;
        case EAGAIN:
            // The listener's queue is full: it is busy, or stuck; try again for a while.
            if (std::chrono::steady_clock::now() >= deadline)
                return ConnectOutcome::NoRoom;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        default:
            return ConnectOutcome::Failed;
        }
    }
}

std::optional<uid_t> peerUid(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return std::nullopt;
    return peer.uid;
}

bool waitFor(int fd, short events, Deadline deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(left.count()));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace tockbell
