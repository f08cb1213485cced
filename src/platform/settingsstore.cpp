#include "platform/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tockbell {
namespace {

constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
constexpr int kLockTimeoutMs = 1000;

struct Loaded {
    SettingsStore::ReadResult result = SettingsStore::ReadResult::Missing;
    IniDocument document;
};

// Plain POSIX so that the file type is known before anything can block: opening a FIFO or a
// device through QFile could wait forever. O_NONBLOCK covers a file swapped in after stat().
// Returns the descriptor, or -1 with *missing telling whether there was no file at all.
int openRegular(const QString &path, struct stat *st, bool *missing)
{
    const QByteArray native = QFile::encodeName(path);
    *missing = false;
    if (::stat(native.constData(), st) != 0) {
        *missing = errno == ENOENT || errno == ENOTDIR;
        return -1;
    }
    if (!S_ISREG(st->st_mode))
        return -1;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *missing = errno == ENOENT;
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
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
    const int fd = openRegular(path, &st, &missing);
    if (fd < 0)
        return {missing ? R::Missing : R::Unreadable, {}};
    QByteArray bytes;
    bool ok = st.st_size <= kMaxFileSize;
    if (ok) {
        bytes.reserve(static_cast<qsizetype>(st.st_size));
        ok = readAll(fd, [&bytes](const char *data, qsizetype size) {
            if (bytes.size() + size > kMaxFileSize)
                return false;
            bytes.append(data, size);
            return true;
        });
    }
    ::close(fd);
    if (!ok)
        return {R::Unreadable, {}};
    std::optional<IniDocument> document = IniDocument::parse(bytes);
    if (!document)
        return {R::Unreadable, {}};
    return {R::Ok, std::move(*document)};
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    const bool isNew = !exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (isNew)
        file.setPermissions(file.permissions() & ~QFileDevice::WriteOther);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tockbell/Tockbell.ini");
}

SettingsStore::ReadResult SettingsStore::read()
{
    Loaded loaded = load(m_filePath);
    m_snapshot = std::move(loaded.document);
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

    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return false;
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockTimeoutMs))
        return false;

    // What another process wrote since our read() is the base, so its keys survive.
    Loaded current = load(m_filePath);
    IniDocument document = current.result == ReadResult::Ok && !clearFirst
                               ? std::move(current.document)
                               : IniDocument();
    for (const Change &change : staged) {
        if (change.value)
            document.setValue(change.section, change.key, *change.value);
        else
            document.remove(change.section, change.key);
    }
    if (!writeFile(m_filePath, document.toBytes()))
        return false;
    m_snapshot = std::move(document);
    return true;
}

QString SettingsStore::backupUnreadable()
{
    struct stat st;
    bool missing = false;
    const int fd = openRegular(m_filePath, &st, &missing);
    if (fd < 0)
        return QString();
    QString copied;
    if (st.st_size > 0) {
        const QString base =
            m_filePath + QStringLiteral(".bad-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        for (int n = 0; n < 100 && copied.isEmpty(); ++n) {
            const QString candidate = n == 0 ? base : base + u'-' + QString::number(n);
            QFile out(candidate);
            // NewOnly: a name that exists, or appears meanwhile, is never overwritten.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                if (exists(candidate))
                    continue;
                break;
            }
            const bool ok = readAll(fd, [&out](const char *data, qsizetype size) {
                return out.write(data, size) == size;
            });
            if (ok && out.flush()) {
                out.close();
                if (out.error() == QFileDevice::NoError)
                    copied = candidate;
            }
            if (copied.isEmpty())
                out.remove();
            break;
        }
    }
    ::close(fd);
    return copied;
}

} // namespace tockbell
