#include "platform/desktop/instancechannel.h"
#include "platform/desktop/instancelockfile.h"
#include "platform/desktop/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tockbell;

namespace {

using Result = SingleInstance::Result;

// A name no other test, and no resident program, uses.
QByteArray uniqueName()
{
    static std::atomic<int> counter{0};
    return "tockbell-test-" + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(++counter);
}

InstancePlaces places(const QByteArray &name, const QStringList &lockFiles)
{
    return InstancePlaces{name, [lockFiles] { return lockFiles; }};
}

// A process that runs setUp, reports whether it succeeded, and then stays until killed.
class Holder {
public:
    explicit Holder(const std::function<bool()> &setUp)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const char ok = setUp() ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        m_ok = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~Holder() { kill(); }
    bool ok() const { return m_ok; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ok = false;
};

// What a start in another process gets, as a second start of the program would.
Result childResult(const InstancePlaces &where)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstance other(where);
        ::_exit(int(other.tryAcquire()));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? Result(WEXITSTATUS(status)) : Result::Failed;
}

bool lockedElsewhere(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool busy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return busy;
}

// A process of user nobody that listens under name; false where that takes rights we lack.
bool listenAsNobody(const QByteArray &name)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0)
        return false;
    sockaddr_un raw{};
    socklen_t size = 0;
    // Kept open until the process is killed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return fd >= 0 && LocalAddress::abstractName(name).fill(raw, size) &&
           ::bind(fd, reinterpret_cast<const sockaddr *>(&raw), size) == 0 && ::listen(fd, 4) == 0;
}

struct Folder {
    QTemporaryDir dir;
    QString runtimeLock = dir.filePath("runtime/tockbell.lock");
    QString cacheLock = dir.filePath("cache/tockbell.lock");
    Folder()
    {
        for (const char *sub : {"runtime", "cache"}) {
            QDir().mkdir(dir.filePath(sub));
            QFile::setPermissions(dir.filePath(sub), QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
        }
    }
    QStringList locks() const { return {runtimeLock, cacheLock}; }
};

TEST(SingleInstance, TheNameKeepsASecondProcessAwayAndPointsAtTheFirst)
{
    Folder folder;
    const QByteArray name = uniqueName();
    SingleInstance first(places(name, folder.locks()));
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    const UniqueFd listening = first.takeNameSocket();
    EXPECT_TRUE(listening);
    EXPECT_TRUE(first.warningText().isEmpty()) << first.warningText().toStdString();
    EXPECT_EQ(childResult(places(name, folder.locks())), Result::Running);

    SingleInstance second(places(name, folder.locks()));
    EXPECT_EQ(second.tryAcquire(), Result::Running);
    EXPECT_EQ(second.runningAddresses(), QList{LocalAddress::abstractName(name)});
    EXPECT_FALSE(second.takeNameSocket());
}

// The environment of a later start, and what happened to the files, do not matter: with other
// lock files, none at all, or the first one's removed, unreadable or in a folder others may
// enter, a second start is a second start.
TEST(SingleInstance, WhateverHappensToTheLockFilesTheNameDecides)
{
    const std::vector<std::pair<const char *, std::function<QStringList(Folder &)>>> cases = {
        {"other lock files", [](Folder &f) { return QStringList{f.dir.filePath("x/y.lock")}; }},
        {"no lock files", [](Folder &) { return QStringList(); }},
        {"the lock file removed",
         [](Folder &f) {
             QFile::remove(f.runtimeLock);
             return f.locks();
         }},
        {"the lock file made mode 000",
         [](Folder &f) {
             ::chmod(QFile::encodeName(f.runtimeLock).constData(), 0);
             return f.locks();
         }},
        {"the runtime folder turned 0755",
         [](Folder &f) {
             ::chmod(QFile::encodeName(f.dir.filePath("runtime")).constData(), 0755);
             return f.locks();
         }},
        {"the runtime folder made anew",
         [](Folder &f) {
             QDir(f.dir.filePath("runtime")).removeRecursively();
             QDir().mkdir(f.dir.filePath("runtime"));
             return f.locks();
         }},
    };
    for (const auto &[label, change] : cases) {
        SCOPED_TRACE(label);
        Folder folder;
        const QByteArray name = uniqueName();
        SingleInstance first(places(name, folder.locks()));
        ASSERT_EQ(first.tryAcquire(), Result::Acquired);
        EXPECT_EQ(childResult(places(name, change(folder))), Result::Running);
    }
}

TEST(SingleInstance, TheNameOfAKilledProcessIsTakenOver)
{
    Folder folder;
    const QByteArray name = uniqueName();
    const InstancePlaces where = places(name, folder.locks());
    Holder holder([&] {
        static SingleInstance held(where);
        return held.tryAcquire() == Result::Acquired;
    });
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(childResult(where), Result::Running);
    holder.kill();
    SingleInstance next(where);
    EXPECT_EQ(next.tryAcquire(), Result::Acquired);
    EXPECT_TRUE(next.takeNameSocket());
}

// Twenty starts at once, each with lock files of its own: exactly one stays.
TEST(SingleInstance, OfManyStartsAtOnceExactlyOneIsAcquired)
{
    constexpr int kStarts = 20;
    QTemporaryDir dir;
    const QByteArray name = uniqueName();
    int results[2], done[2];
    ASSERT_EQ(::pipe(results), 0);
    ASSERT_EQ(::pipe(done), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(done[1]);
            SingleInstance start(places(name, {dir.filePath(QString::number(i) + ".lock")}));
            const char result = char('0' + int(start.tryAcquire()));
            (void)!::write(results[1], &result, 1);
            char byte;
            (void)!::read(done[0], &byte, 1); // until the parent has counted
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(results[1]);
    ::close(done[0]);
    std::map<char, int> counts;
    char result;
    for (int i = 0; i < kStarts && ::read(results[0], &result, 1) == 1; ++i)
        ++counts[result];
    ::close(done[1]);
    ::close(results[0]);
    for (pid_t pid : children)
        ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(counts['0' + int(Result::Acquired)], 1);
    EXPECT_EQ(counts['0' + int(Result::Running)], kStarts - 1);
}

// What earlier builds look at: the resident holds every lock file it can use.
TEST(SingleInstance, TheResidentHoldsEveryUsableLockFile)
{
    Folder folder;
    SingleInstance first(places(uniqueName(), folder.locks()));
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    EXPECT_EQ(first.heldLockFiles(), folder.locks());
    EXPECT_TRUE(lockedElsewhere(folder.runtimeLock));
    EXPECT_TRUE(lockedElsewhere(folder.cacheLock));

    // One that is not a lock of ours is passed over.
    Folder planted;
    ASSERT_TRUE(QDir().mkdir(planted.runtimeLock));
    SingleInstance other(places(uniqueName(), planted.locks()));
    ASSERT_EQ(other.tryAcquire(), Result::Acquired);
    EXPECT_EQ(other.heldLockFiles(), QStringList{planted.cacheLock});
}

// An earlier build holds one of the lock files and knows no name: a new start does not stay,
// and hands its request to the socket beside that lock (and the later ones).
TEST(SingleInstance, ALockFileHeldByAnEarlierBuildKeepsANewStartAway)
{
    for (int busy = 0; busy < 2; ++busy) {
        SCOPED_TRACE(busy);
        Folder folder;
        const QString held = folder.locks()[busy];
        Holder earlier([&] {
            static InstanceLockFile lock(held);
            return lock.tryLock() == InstanceLockFile::State::Held;
        });
        ASSERT_TRUE(earlier.ok());
        const QByteArray name = uniqueName();
        SingleInstance start(places(name, folder.locks()));
        ASSERT_EQ(start.tryAcquire(), Result::Running);
        QList<LocalAddress> expected;
        for (const QString &lock : folder.locks().mid(busy))
            expected << LocalAddress::file(instanceChannelPath(lock));
        EXPECT_EQ(start.runningAddresses(), expected);
        // It let the name go again.
        SingleInstance after(places(name, {}));
        EXPECT_EQ(after.tryAcquire(), Result::Acquired);
    }
}

// Without the name, whatever makes the first lock file unusable, starts meet at the next one.
TEST(SingleInstance, WithoutTheNameAnUnusableLockFileLeavesOneResidentThroughTheNext)
{
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> cases = {
        {"a link", [](const QString &p) { QFile::link(p + ".target", p); }},
        {"a dangling link", [](const QString &p) { QFile::link("/nonexistent/x", p); }},
        {"a folder", [](const QString &p) { QDir().mkdir(p); }},
        {"a FIFO", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
    };
    for (const auto &[label, make] : cases) {
        SCOPED_TRACE(label);
        Folder folder;
        make(folder.runtimeLock);
        const InstancePlaces where = places({}, folder.locks());
        SingleInstance first(where);
        ASSERT_EQ(first.tryAcquire(), Result::Acquired);
        EXPECT_EQ(first.heldLockFiles(), QStringList{folder.cacheLock});
        EXPECT_EQ(childResult(where), Result::Running);
        SingleInstance second(where);
        EXPECT_EQ(second.tryAcquire(), Result::Running);
        EXPECT_EQ(second.runningAddresses(),
                  QList{LocalAddress::file(instanceChannelPath(folder.cacheLock))});
    }
}

// Anyone may take any name. One that does not answer as a process of this user is not the
// program's: the lock files decide, the start says why, and nothing is sent there.
TEST(SingleInstance, ANameThatIsNotTheUsersOwnFallsBackToTheLockFiles)
{
    const QByteArray name = uniqueName();
    Holder squatter([&] { return listenAsNobody(name); });
    if (!squatter.ok())
        GTEST_SKIP() << "a process of user nobody takes root to start";
    Folder folder;
    SingleInstance first(places(name, folder.locks()));
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    EXPECT_FALSE(first.takeNameSocket());
    EXPECT_EQ(first.heldLockFiles(), folder.locks());
    const passwd *nobody = ::getpwnam("nobody");
    EXPECT_TRUE(first.warningText().contains(QString::number(nobody->pw_uid)))
        << first.warningText().toStdString();

    SingleInstance second(places(name, folder.locks()));
    EXPECT_EQ(second.tryAcquire(), Result::Running);
    EXPECT_FALSE(second.runningAddresses().contains(LocalAddress::abstractName(name)));
    EXPECT_EQ(second.runningAddresses().value(0),
              LocalAddress::file(instanceChannelPath(folder.runtimeLock)));
}

// A name bound by a socket that never listens gives no answer at all; after a while the lock
// files decide. With none usable either, the start fails and names each.
TEST(SingleInstance, ANameThatTakesNoConnectionsFallsBackAndWithoutLockFilesFails)
{
    const QByteArray name = uniqueName();
    sockaddr_un raw{};
    socklen_t size = 0;
    const UniqueFd deaf = localStreamSocket();
    ASSERT_TRUE(LocalAddress::abstractName(name).fill(raw, size));
    ASSERT_EQ(::bind(deaf.get(), reinterpret_cast<const sockaddr *>(&raw), size), 0);

    Folder folder;
    SingleInstance first(places(name, folder.locks()));
    ASSERT_EQ(first.tryAcquire(), Result::Acquired);
    EXPECT_FALSE(first.takeNameSocket());
    EXPECT_TRUE(first.warningText().contains("@" + name)) << first.warningText().toStdString();

    Folder unusable;
    ASSERT_TRUE(QDir().mkdir(unusable.runtimeLock));
    ASSERT_TRUE(QDir().mkdir(unusable.cacheLock));
    SingleInstance failing(places(name, unusable.locks()));
    EXPECT_EQ(failing.tryAcquire(), Result::Failed);
    for (const QString &path : unusable.locks())
        EXPECT_TRUE(failing.errorText().contains(path)) << failing.errorText().toStdString();
}

TEST(SingleInstance, TheNameIsTheUsersAndTheLockFilesAreInTheRuntimeAndCacheFolders)
{
    const InstancePlaces user = InstancePlaces::forUser();
    EXPECT_EQ(user.name, "tockbell-" + QByteArray::number(qulonglong(::geteuid())));
    const QStringList locks = user.lockFiles();
    ASSERT_EQ(locks.size(), 2);
    EXPECT_EQ(locks[0], qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tockbell.lock");
    EXPECT_EQ(locks[1], qEnvironmentVariable("XDG_CACHE_HOME") + "/tockbell-runtime/tockbell.lock");
}

TEST(InstanceLockFile, ASecondHolderIsRefusedUntilTheFirstIsKilled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.lock");
    Holder holder([&] {
        static InstanceLockFile lock(path);
        return lock.tryLock() == InstanceLockFile::State::Held;
    });
    ASSERT_TRUE(holder.ok());
    InstanceLockFile second(path);
    EXPECT_EQ(second.tryLock(), InstanceLockFile::State::Busy);
    holder.kill();
    EXPECT_EQ(second.tryLock(), InstanceLockFile::State::Held);
}

TEST(InstanceLockFile, OnlyAFileInAFolderOfTheUsersOwnIsUsed)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    InstanceLockFile open(dir.filePath("tockbell.lock"));
    EXPECT_EQ(open.tryLock(), InstanceLockFile::State::Unusable);
    EXPECT_TRUE(open.errorText().contains(dir.path())) << open.errorText().toStdString();
}

} // namespace
