#include "platform/desktop/instancechannel.h"

#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tockbell {
namespace {

constexpr QByteArrayView kSettingsLine = "/SET\n";
constexpr QByteArrayView kMessageLine = "/MES\n";
constexpr qsizetype kLineLength = 5;
// Connections taken in one pass of the event loop; a flood waits for the next pass.
constexpr int kAcceptsPerPass = 16;
// How long a second start may wait on a listener that is slow to take its line.
constexpr auto kClientBound = std::chrono::milliseconds(200);

QByteArrayView lineFor(InstanceRequest request)
{
    return request == InstanceRequest::OpenSettings ? kSettingsLine : kMessageLine;
}

QString describe(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString instanceChannelPath(const QString &lockPath)
{
    QString base = lockPath;
    if (base.endsWith(QStringLiteral(".lock")))
        base.chop(5);
    return base + QStringLiteral(".socket");
}

InstanceListener::InstanceListener(QObject *parent) : QObject(parent) {}

InstanceListener::~InstanceListener()
{
    close();
}

bool InstanceListener::listen(const QString &path)
{
    close();
    m_error.clear();
    sockaddr_un address{};
    socklen_t size = 0;
    if (!LocalAddress::file(path).fill(address, size)) {
        m_error = path + QStringLiteral(": the path is too long for a local socket");
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        // A socket here is what an instance that was killed left behind; anything else is
        // not ours to remove.
        if (!S_ISSOCK(st.st_mode)) {
            m_error = describe(path, EEXIST);
            return false;
        }
        ::unlink(name.constData());
    }
    UniqueFd fd = localStreamSocket();
    if (!fd) {
        m_error = describe(path, errno);
        return false;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), size) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(fd.get(), SOMAXCONN) != 0 ||
        ::lstat(name.constData(), &st) != 0) {
        m_error = describe(path, errno);
        return false;
    }
    adopt(std::move(fd));
    m_path = path;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return true;
}

void InstanceListener::adopt(UniqueFd listening)
{
    close();
    m_error.clear();
    m_fd = std::move(listening);
    m_notifier = new QSocketNotifier(qintptr(m_fd.get()), QSocketNotifier::Read, this);
    // Connections that waited in the queue meanwhile make it readable at once.
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceListener::acceptPending);
}

void InstanceListener::close()
{
    while (!m_connections.empty())
        drop(m_connections.begin());
    if (!m_fd)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    m_fd.reset();
    const QString path = std::exchange(m_path, QString());
    if (path.isEmpty())
        return;
    // Only the socket this listener made: a later instance may have put its own there.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(name.constData());
}

void InstanceListener::acceptPending()
{
    for (int i = 0; i < kAcceptsPerPass; ++i) {
        UniqueFd fd(::accept4(m_fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Anyone may connect to a name: only the user's own starts count.
        const std::optional<uid_t> peer = peerUid(fd.get());
        if (!peer || *peer != ::geteuid())
            continue;
        if (int(m_connections.size()) >= kMaxConnections)
            drop(m_connections.begin());
        m_connections.push_back(Connection{std::move(fd), nullptr, nullptr, {}});
        const Iterator connection = std::prev(m_connections.end());
        connection->notifier =
            new QSocketNotifier(qintptr(connection->fd.get()), QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this,
                [this, connection] { readFrom(connection); });
        connection->silence = new QTimer(this);
        connection->silence->setSingleShot(true);
        connect(connection->silence, &QTimer::timeout, this,
                [this, connection] { drop(connection); });
        connection->silence->start(kSilenceMs);
        // A second start writes its line before this side gets to it: read it now.
        readFrom(connection);
    }
}

void InstanceListener::readFrom(Iterator connection)
{
    char buffer[kLineLength];
    for (;;) {
        // Never past the line: whatever a client sends after it is not read.
        const size_t room = size_t(kLineLength - connection->bytes.size());
        const ssize_t got = ::recv(connection->fd.get(), buffer, room, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            // The end, or an error, before a whole line.
            drop(connection);
            return;
        }
        connection->bytes.append(buffer, got);
        const QByteArrayView bytes(connection->bytes);
        const bool settings = kSettingsLine.startsWith(bytes);
        const bool message = kMessageLine.startsWith(bytes);
        if (!settings && !message) {
            drop(connection);
            return;
        }
        if (bytes.size() == kLineLength) {
            const InstanceRequest request =
                settings ? InstanceRequest::OpenSettings : InstanceRequest::ShowMessage;
            drop(connection);
            QMetaObject::invokeMethod(
                this, [this, request] { emit requestReceived(request); }, Qt::QueuedConnection);
            return;
        }
    }
}

void InstanceListener::drop(Iterator connection)
{
    // Both may be inside their own signal right now: disarm them, delete them later.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    connection->silence->stop();
    connection->silence->deleteLater();
    m_connections.erase(connection);
}

bool sendToRunningInstance(const LocalAddress &address, InstanceRequest request)
{
    const UniqueFd fd = localStreamSocket();
    if (!fd)
        return false;
    const Deadline deadline = std::chrono::steady_clock::now() + kClientBound;
    if (connectLocal(fd.get(), address, deadline) != ConnectOutcome::Connected)
        return false;
    // Whoever holds a name or, in a shared folder, a path: the line is for this user only.
    const std::optional<uid_t> peer = peerUid(fd.get());
    if (!peer || *peer != ::geteuid())
        return false;
    const QByteArrayView line = lineFor(request);
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t sent = ::send(fd.get(), line.data() + written, size_t(line.size() - written),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            written += sent;
        else if (sent < 0 && errno == EINTR)
            continue;
        else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                 waitFor(fd.get(), POLLOUT, deadline))
            continue;
        else
            break;
    }
    return written == line.size();
}

bool sendToRunningInstance(const QList<LocalAddress> &addresses, InstanceRequest request)
{
    for (const LocalAddress &address : addresses) {
        if (sendToRunningInstance(address, request))
            return true;
    }
    return false;
}

} // namespace tockbell
