#include "platform/desktop/instancelockfile.h"

#include "platform/desktop/xdgpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tockbell {
namespace {

bool isPrivateFolder(const QString &folder)
{
    struct stat st {};
    return QDir::isAbsolutePath(folder) &&
           ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString describe(const QString &path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The folder Qt takes, and makes, as the runtime folder when XDG_RUNTIME_DIR is unset (an older
// build's lock may be there). Worked out here because Qt's own answer comes with a warning on
// stderr, and a second start ends silently.
QString sharedTemporaryRuntimeFolder()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    const QString folder =
        QDir::tempPath() + QStringLiteral("/runtime-") + QFile::decodeName(found->pw_name);
    (void)::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

} // namespace

InstanceLockFile::InstanceLockFile(const QString &path) : m_path(path) {}

InstanceLockFile::State InstanceLockFile::tryLock()
{
    if (m_fd)
        return State::Held;
    m_error.clear();
    if (!isPrivateFolder(QFileInfo(m_path).absolutePath())) {
        m_error = describe(QFileInfo(m_path).absolutePath(), EPERM);
        return State::Unusable;
    }
    // Opened without following a link and without blocking on whatever else sits there.
    UniqueFd fd = openRegularFile(QFile::encodeName(m_path), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (!fd) {
        m_error = describe(m_path, errno);
        return State::Unusable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK || error == EINTR)
            return State::Busy;
        m_error = describe(m_path, error);
        return State::Unusable;
    }
    // The owner's process id, for people looking at the file; the lock itself is the flock.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd.get(), 0) == 0)
        (void)!::write(fd.get(), pid.constData(), size_t(pid.size()));
    m_fd = std::move(fd);
    return State::Held;
}

QString InstanceLockFile::defaultLockPath()
{
    // A relative XDG_RUNTIME_DIR is not a runtime folder (the XDG rules say to ignore it).
    const QString variable = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (variable.isEmpty())
        dir = sharedTemporaryRuntimeFolder();
    else if (QDir::isAbsolutePath(variable))
        dir = variable;
    // Qt gives no runtime folder when the fallback name in the shared temporary folder is
    // taken by someone else; the user's cache folder is theirs alone.
    if (dir.isEmpty() || !isPrivateFolder(dir))
        return fallbackLockPath();
    return dir + QStringLiteral("/tockbell.lock");
}

QString InstanceLockFile::fallbackLockPath()
{
    const QString folder = xdgCacheHome() + QStringLiteral("/tockbell-runtime");
    QDir().mkpath(folder);
    // Only a folder of the user's own, never through a link.
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(name.constData(), 0700);
    return folder + QStringLiteral("/tockbell.lock");
}

} // namespace tockbell
