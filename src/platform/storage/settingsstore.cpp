#include "platform/storage/settingsstore.h"

#include "platform/desktop/posixfile.h"
#include "platform/desktop/xdgpaths.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tockbell {
namespace {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
constexpr int kLockTimeoutMs = 1000;

struct Loaded {
    SettingsStore::ReadResult result = SettingsStore::ReadResult::Missing;
    IniDocument document;
};

// Plain POSIX so that the file type is known before anything can block: opening a FIFO or a
// device through QFile could wait forever. Nothing but a file is opened at all; the open itself
// still checks, for a file swapped in after stat(). With no descriptor, *missing tells whether
// there was no file at all.
UniqueFd openRegular(const QString &path, struct stat *st, bool *missing)
{
    const QByteArray native = QFile::encodeName(path);
    *missing = false;
    if (::stat(native.constData(), st) != 0) {
        *missing = errno == ENOENT || errno == ENOTDIR;
        return UniqueFd();
    }
    if (!S_ISREG(st->st_mode))
        return UniqueFd();
    UniqueFd fd = openRegularFile(native, O_RDONLY, 0, st);
    if (!fd)
        *missing = errno == ENOENT;
    return fd;
}

// Calls sink(data, size) for each chunk; false on a read error or when sink refuses.
template <typename Sink> bool readAll(int fd, Sink &&sink)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!sink(buffer, static_cast<qsizetype>(n)))
            return false;
    }
}

Loaded load(const QString &path)
{
    using R = SettingsStore::ReadResult;
    struct stat st;
    bool missing = false;
    UniqueFd fd = openRegular(path, &st, &missing);
    if (!fd)
        return {missing ? R::Missing : R::Unreadable, {}};
    QByteArray bytes;
    bool ok = st.st_size <= kMaxFileSize;
    if (ok) {
        bytes.reserve(static_cast<qsizetype>(st.st_size));
        ok = readAll(fd.get(), [&bytes](const char *data, qsizetype size) {
            if (bytes.size() + size > kMaxFileSize)
                return false;
            bytes.append(data, size);
            return true;
        });
    }
    fd.reset();
    if (!ok)
        return {R::Unreadable, {}};
    std::optional<IniDocument> document = IniDocument::parse(bytes);
    if (!document)
        return {R::Unreadable, {}};
    return {R::Ok, std::move(*document)};
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

StoreError systemError(int code)
{
    return {StoreError::System, code};
}

// Where the path finally leads through any chain of links (dotfile managers make them), so
// that a save replaces the file itself and leaves every link in place. The end need not exist
// yet. Empty after too many links (a loop).
std::optional<QString> resolveLinks(const QString &path)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(current).constData(), target.data(),
                                     size_t(target.size()));
        if (n < 0 || n >= target.size())
            return std::nullopt;
        target.truncate(n);
        const QString next = QFile::decodeName(target);
        current =
            QDir::isAbsolutePath(next) ? next : QDir::cleanPath(info.absolutePath() + u'/' + next);
    }
    return std::nullopt;
}

void syncFolder(const QByteArray &file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get());
}

// The whole file is written beside the store as "<file>.new", synced and renamed over it, so
// readers and a crash see the old or the new bytes. Only the lock holder writes it: a fixed
// name is safe, and a copy left by a writer that died is replaced, never piled up (QSaveFile
// leaves a randomly named one per crash). A linked store is written where its links lead.
// Returns 0 or the errno of the step that failed.
int writeFile(const QString &path, const QByteArray &bytes)
{
    const std::optional<QString> resolved = resolveLinks(path);
    if (!resolved)
        return ELOOP;
    const QByteArray target = QFile::encodeName(*resolved);
    const QByteArray temp = target + ".new";
    struct stat existing;
    const bool replacing = ::stat(target.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    ::unlink(temp.constData());
    UniqueFd fd(::open(temp.constData(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666));
    if (!fd)
        return errno;
    // Never a file its owner cannot read or write back: a copied mode 000 would lose the
    // settings again at every start.
    struct stat created;
    int error = ::fstat(fd.get(), &created) == 0 ? 0 : errno;
    const mode_t mode =
        (replacing ? existing.st_mode & 07777 : created.st_mode & 07777 & ~S_IWOTH) | S_IRUSR |
        S_IWUSR;
    if (!error && (created.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0)
        error = errno;
    if (!error && !writeAll(fd.get(), bytes))
        error = errno ? errno : EIO;
    if (!error && ::fsync(fd.get()) != 0)
        error = errno;
    if (const int closeError = fd.close(); closeError && !error)
        error = closeError;
    if (!error && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temp.constData());
    else
        syncFolder(target);
    return error;
}

// Moves a file to a new name, never over one that exists (or appears meanwhile).
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name too.
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0 ? 0 : errno;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A file moved aside by keepAside(): "<file>.bad-<UTC time>", and "-<n>" when that name was
// taken.
struct Backup {
    QString path;
    QString time;
    int n = 0;
};

// The backups of a store, oldest first; other names and anything but a file are left out.
std::vector<Backup> backupsOf(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) +
        QStringLiteral(R"(\.bad-(\d{8}T\d{6}Z)(?:-([1-9]\d{0,8}))?)")));
    std::vector<Backup> backups;
    const QDir folder = info.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = form.match(name);
        struct stat st;
        const QString path = folder.filePath(name);
        if (!match.hasMatch() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        backups.push_back({path, match.captured(1), match.captured(2).toInt()});
    }
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        return std::tie(a.time, a.n) < std::tie(b.time, b.n);
    });
    return backups;
}

// Whether two files hold the same bytes; false when either cannot be read.
bool sameBytes(const QString &a, const QString &b)
{
    struct stat stA;
    struct stat stB;
    const UniqueFd fdA = openRegularFile(QFile::encodeName(a), O_RDONLY, 0, &stA);
    const UniqueFd fdB = openRegularFile(QFile::encodeName(b), O_RDONLY, 0, &stB);
    if (!fdA || !fdB || stA.st_size != stB.st_size)
        return false;
    char bufferA[16 * 1024];
    char bufferB[sizeof bufferA];
    for (;;) {
        const ssize_t n = ::read(fdA.get(), bufferA, sizeof bufferA);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 && ::read(fdB.get(), bufferB, 1) == 0;
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::read(fdB.get(), bufferB + got, size_t(n - got));
            if (m < 0 && errno == EINTR)
                continue;
            if (m <= 0)
                return false;
            got += m;
        }
        if (std::memcmp(bufferA, bufferB, size_t(n)) != 0)
            return false;
    }
}

// Held through flock(2) on "<file>.lock", which the kernel drops when its holder dies, so a
// process killed while saving never blocks the next save. (QLockFile can: killed between
// creating its file and writing its owner into it, it leaves an empty file that counts as held
// until it is 30 seconds old.) The file is removed on release; a waiter that then finds it has
// locked a removed or replaced file starts over.
class StoreLock {
public:
    explicit StoreLock(const QString &path) : m_path(QFile::encodeName(path)) {}
    ~StoreLock()
    {
        // Removed before it is let go (m_fd closes after this), so the next holder locks a
        // file still at the path.
        if (m_fd)
            ::unlink(m_path.constData());
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // No error once held; Busy when another holder kept it for the whole timeout.
    StoreError tryLock(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        qint64 pauseMs = 1;
        for (;;) {
            UniqueFd fd(::open(m_path.constData(),
                               O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
            if (!fd)
                return systemError(errno);
            if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
                if (isStillAtPath(fd.get())) {
                    m_fd = std::move(fd);
                    return {};
                }
                fd.reset();
            } else {
                const int error = errno;
                fd.reset();
                if (error != EWOULDBLOCK && error != EINTR)
                    return systemError(error);
                QThread::msleep(static_cast<unsigned long>(
                    std::max<qint64>(0, std::min(pauseMs, deadline.remainingTime()))));
                pauseMs = std::min<qint64>(pauseMs * 2, 50);
            }
            if (deadline.hasExpired())
                return {StoreError::Busy};
        }
    }

private:
    bool isStillAtPath(int fd) const
    {
        struct stat held;
        struct stat now;
        return ::fstat(fd, &held) == 0 && ::lstat(m_path.constData(), &now) == 0 &&
               held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    }

    QByteArray m_path;
    UniqueFd m_fd;
};

} // namespace

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    return xdgConfigHome() + QStringLiteral("/Tockbell/Tockbell.ini");
}

SettingsStore::ReadResult SettingsStore::read()
{
    Loaded loaded = load(m_filePath);
    m_snapshot = std::move(loaded.document);
    m_snapshot.forgetSpelling();
    return loaded.result;
}

QString SettingsStore::get(const QString &section, const QString &key) const
{
    return m_snapshot.value(section, key).value_or(QString());
}

void SettingsStore::save(const QString &section, const QString &key, const QString &value)
{
    m_staged.push_back({section, key, value});
}

void SettingsStore::remove(const QString &section, const QString &key)
{
    m_staged.push_back({section, key, std::nullopt});
}

void SettingsStore::clear()
{
    m_clearFirst = true;
}

bool SettingsStore::commit()
{
    const std::vector<Change> staged = std::exchange(m_staged, {});
    const bool clearFirst = std::exchange(m_clearFirst, false);
    if (staged.empty() && !clearFirst)
        return true;

    m_lastError = {};
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath())) {
        m_lastError = {StoreError::FolderNotMade};
        return false;
    }
    StoreLock lock(m_filePath + QStringLiteral(".lock"));
    if (const StoreError error = lock.tryLock(kLockTimeoutMs); error.isError()) {
        m_lastError = error;
        return false;
    }

    // What another process wrote since our read() is the base, so its keys survive.
    Loaded current = load(m_filePath);
    // A file that turned unreadable since it was loaded may hold what the user typed: writing
    // only our keys over it would lose the rest.
    if (current.result == ReadResult::Unreadable && !clearFirst) {
        m_lastError = {StoreError::Unreadable};
        return false;
    }
    IniDocument document = current.result == ReadResult::Ok && !clearFirst
                               ? std::move(current.document)
                               : IniDocument();
    for (const Change &change : staged) {
        if (change.value)
            document.setValue(change.section, change.key, *change.value);
        else
            document.remove(change.section, change.key);
    }
    if (const int error = writeFile(m_filePath, document.toBytes())) {
        m_lastError = systemError(error);
        return false;
    }
    m_snapshot = std::move(document);
    m_snapshot.forgetSpelling();
    return true;
}

SettingsStore::Kept SettingsStore::keepAside()
{
    const std::optional<QString> resolved = resolveLinks(m_filePath);
    if (!resolved)
        return {false, {}, systemError(ELOOP)};
    const QByteArray from = QFile::encodeName(*resolved);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) {
        if (errno == ENOENT)
            return {true, {}, {}};
        return {false, {}, systemError(errno)};
    }
    // Only a file is moved: a folder, a pipe or a device (a link to /dev/null, say) is the
    // user's own arrangement, and moving it could break more than this program.
    if (!S_ISREG(st.st_mode))
        return {false, {}, {StoreError::NotAFile}};
    if (st.st_size == 0)
        return {true, {}, {}};
    const std::vector<Backup> earlier = backupsOf(*resolved);
    const QString time =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // A later backup's name sorts after every earlier one's, also within one second.
    int n = 0;
    for (const Backup &backup : earlier) {
        if (backup.time == time)
            n = std::max(n, backup.n + 1);
    }
    const QString base = *resolved + QStringLiteral(".bad-") + time;
    int error = EEXIST;
    QString kept;
    for (int tries = 0; tries < 100 && error == EEXIST; ++tries, ++n) {
        const QString candidate = n == 0 ? base : base + u'-' + QString::number(n);
        error = renameNoReplace(from, QFile::encodeName(candidate));
        if (error == 0)
            kept = candidate;
    }
    if (error)
        return {false, {}, systemError(error)};
    // Moved first and compared after, when the file is ours alone under its new name. A copy of
    // the newest earlier backup need not stay: that one holds the same bytes.
    std::vector<Backup> others = earlier;
    if (!others.empty() && sameBytes(kept, others.back().path)) {
        ::unlink(QFile::encodeName(kept).constData());
        kept = others.back().path;
        others.pop_back();
    }
    // The oldest go, so that kKeptBackups are left with the one that holds these bytes.
    const size_t room = kKeptBackups - 1;
    for (size_t i = 0; i + room < others.size(); ++i)
        ::unlink(QFile::encodeName(others[i].path).constData());
    syncFolder(from);
    return {true, kept, {}};
}

} // namespace tockbell
