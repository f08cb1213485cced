#include "platform/desktop/instancelockfile.h"
#include "platform/storage/inifile.h"
#include "platform/storage/settingsstore.h"
#include "settings/settingsrecord.h"
#include "tools/reliability.h"
#include "tools/saveloop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace tockbell;
using tockbell::test::folderEntries;
using tockbell::test::saveloopValue;
using tockbell::test::Watchdog;

namespace {

const QString kSaveloop = QStringLiteral(TOCKBELL_TOOLS_DIR "/saveloop");

// The exact file a store holds after a commit of the whole set into an empty folder.
QByteArray setBytes(QChar set)
{
    IniDocument document;
    for (const SettingRow &row : settingsRecord())
        document.setValue(row.section, row.key, saveloopValue(set, row.key));
    return document.toBytes();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Which complete set the bytes are: 'A', 'B', or '?' for anything else.
char whichSet(const QByteArray &bytes)
{
    static const QByteArray a = setBytes(u'A');
    static const QByteArray b = setBytes(u'B');
    if (!IniDocument::parse(bytes))
        return '?';
    return bytes == a ? 'A' : bytes == b ? 'B' : '?';
}

bool commitSet(const QString &path, QChar set)
{
    SettingsStore store(path);
    for (const SettingRow &row : settingsRecord())
        store.save(row.section, row.key, saveloopValue(set, row.key));
    return store.commit();
}

// A running saveloop; started() has returned once it has begun saving. With retries, a commit
// that fails is saved again up to that many times, and output() tells how commits failed.
class Saver {
public:
    Saver(const QString &path, const char *sets, int count, int retries = -1)
    {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        const QByteArray program = QFile::encodeName(kSaveloop);
        const QByteArray file = QFile::encodeName(path);
        const QByteArray countText = QByteArray::number(count);
        const QByteArray retriesText = QByteArray::number(retries);
        char *argv[] = {const_cast<char *>(program.constData()),
                        const_cast<char *>(file.constData()),
                        const_cast<char *>(sets),
                        const_cast<char *>(countText.constData()),
                        retries >= 0 ? const_cast<char *>(retriesText.constData()) : nullptr,
                        nullptr};
        if (::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        m_ready = pipeFds[0];
    }
    ~Saver()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_ready >= 0)
            ::close(m_ready);
    }
    Saver(const Saver &) = delete;
    Saver &operator=(const Saver &) = delete;

    bool started()
    {
        char byte = 0;
        return m_pid > 0 && ::read(m_ready, &byte, 1) == 1;
    }
    // Asks it to finish the save it is in and end.
    void stop() { ::kill(m_pid, SIGTERM); }
    void kill()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }
    // The exit status, or -1 when it did not end normally.
    int wait()
    {
        if (!m_reaped) {
            ::waitpid(m_pid, &m_status, 0);
            m_reaped = true;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    bool ended()
    {
        if (!m_reaped && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_reaped = true;
        return m_reaped;
    }
    // What it wrote after its start: one line "<count> <kind> <code>" for each StoreError a
    // commit failed with. Reads to the end, so only once it has ended.
    QStringList output()
    {
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_ready, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            bytes.append(buffer, n);
        }
        return QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
    int m_status = 0;
    bool m_reaped = false;
};

class Reliability : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QFile::exists(kSaveloop)) << kSaveloop.toStdString();
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    QTemporaryDir tmp;
    QString folder = tmp.path() + "/Tockbell";
    QString path = folder + "/Tockbell.ini";
    std::mt19937 random{std::random_device{}()};
};

TEST_F(Reliability, AKillDuringASaveLeavesTheOldOrTheNewSetAndTheNextCommitWorks)
{
    constexpr int kKills = 300;
    Watchdog watchdog("300 kills during saves", std::chrono::seconds(90));
    ASSERT_TRUE(commitSet(path, u'A'));
    std::uniform_int_distribution<int> delayUs(0, 2000);
    int lockLeft = 0;
    qint64 slowestCommitMs = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Saver saver(path, kill % 2 ? "AB" : "BA", 0);
        ASSERT_TRUE(saver.started()) << "kill " << kill;
        ::usleep(useconds_t(delayUs(random)));
        saver.kill();

        // A lock left behind tells that the kill came while the saver held it.
        if (QFile::exists(path + ".lock"))
            ++lockLeft;
        const QByteArray bytes = readBytes(path);
        ASSERT_NE(whichSet(bytes), '?')
            << "kill " << kill << " left " << bytes.size() << " bytes:\n"
            << bytes.left(400).toStdString();

        const QChar next = kill % 2 ? u'B' : u'A';
        QElapsedTimer commitTime;
        commitTime.start();
        const QByteArray lock = readBytes(path + ".lock");
        ASSERT_TRUE(commitSet(path, next))
            << "the commit after kill " << kill << " failed; the lock file held " << lock.size()
            << " bytes: '" << lock.toStdString() << "'";
        slowestCommitMs = std::max(slowestCommitMs, commitTime.elapsed());
        ASSERT_EQ(whichSet(readBytes(path)), char(next.unicode())) << "kill " << kill;
        ASSERT_EQ(folderEntries(folder), QStringList{"Tockbell.ini"})
            << "after kill " << kill << " and the next commit";
    }
    std::printf("%d kills, %d while the saver held the lock; slowest next commit %lld ms\n", kKills,
                lockLeft, static_cast<long long>(slowestCommitMs));
    // Guards the test itself: most kills must hit a save, not the start of the program.
    EXPECT_GT(lockLeft, kKills / 10);
}

// What a commit that loses the race for the lock reports, learnt by holding the lock while one
// is tried; none when that commit did not fail cleanly, leaving the file as it was.
std::optional<StoreError> lostLockError(const QString &path)
{
    const QByteArray before = readBytes(path);
    const QByteArray lockPath = QFile::encodeName(path + ".lock");
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    std::optional<StoreError> error;
    if (::flock(fd, LOCK_EX) == 0) {
        SettingsStore store(path);
        for (const SettingRow &row : settingsRecord())
            store.save(row.section, row.key, saveloopValue(u'B', row.key));
        if (!store.commit() && readBytes(path) == before)
            error = store.lastError();
        ::unlink(lockPath.constData());
    }
    ::close(fd);
    return error;
}

// Each commit waits a while for the lock, then gives up; a machine busy enough makes one give up
// now and then. That must be a clean failure: the store says it was busy, the file stays whole,
// and the save that is made again goes through. A commit that fails otherwise fails the test.
TEST_F(Reliability, TwoProcessesSavingAtOnceLeaveTheCompleteFileOfOne)
{
    constexpr int kCommits = 200;
    constexpr int kRetries = 10;
    Watchdog watchdog("two savers", std::chrono::seconds(100));
    ASSERT_TRUE(commitSet(path, u'A'));
    const std::optional<StoreError> lostLock = lostLockError(path);
    ASSERT_TRUE(lostLock) << "a commit beside a held lock must fail cleanly";
    ASSERT_EQ(lostLock->kind, StoreError::Busy);
    ASSERT_EQ(whichSet(readBytes(path)), 'A');
    Saver a(path, "A", kCommits, kRetries);
    Saver b(path, "B", kCommits, kRetries);
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(b.started());
    int reads = 0;
    std::map<char, int> seen;
    // Read while both write: every state on the way must be one complete set.
    while (!(a.ended() && b.ended())) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue; // nothing committed yet
        const QByteArray bytes = file.readAll();
        const char set = whichSet(bytes);
        ASSERT_NE(set, '?') << "read " << reads << ":\n" << bytes.left(400).toStdString();
        ++seen[set];
        ++reads;
    }
    EXPECT_EQ(a.wait(), 0) << "a save of set A never went through";
    EXPECT_EQ(b.wait(), 0) << "a save of set B never went through";
    int lost = 0;
    for (const QString &line : a.output() + b.output()) {
        const QStringList fields = line.split(u' ');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        EXPECT_EQ(fields[1].toInt(), int(lostLock->kind))
            << "a commit failed otherwise than on the lock: " << line.toStdString();
        EXPECT_EQ(fields[2].toInt(), lostLock->code) << line.toStdString();
        lost += fields[0].toInt();
    }
    EXPECT_NE(whichSet(readBytes(path)), '?');
    EXPECT_EQ(folderEntries(folder), QStringList{"Tockbell.ini"});
    std::printf("%d reads while saving: %d of set A, %d of set B; commits that lost the lock and "
                "were made again: %d\n",
                reads, seen['A'], seen['B'], lost);
}

TEST_F(Reliability, AWriterKilledWhileSavingNeverBlocksTheOther)
{
    Watchdog watchdog("saving beside a killed writer", std::chrono::seconds(60));
    Saver steady(path, "A", 0);
    ASSERT_TRUE(steady.started());
    std::uniform_int_distribution<int> delayUs(0, 3000);
    int kills = 0;
    for (; kills < 40; ++kills) {
        Saver victim(path, "B", 0);
        ASSERT_TRUE(victim.started());
        ::usleep(useconds_t(delayUs(random)));
        victim.kill();
    }
    steady.stop();
    // Every one of the steady writer's commits got the lock within its one-second wait.
    EXPECT_EQ(steady.wait(), 0);
    ASSERT_NE(whichSet(readBytes(path)), '?');
    ASSERT_TRUE(commitSet(path, u'B'));
    EXPECT_EQ(whichSet(readBytes(path)), 'B');
    EXPECT_EQ(folderEntries(folder), QStringList{"Tockbell.ini"});
}

// What a saver killed at the worst moment leaves: the next commit goes through at once and
// takes it away.
TEST_F(Reliability, TheTracesOfAKilledSaverNeitherBlockNorStay)
{
    struct Trace {
        const char *name;
        const char *file;
        QByteArray bytes;
    } traces[] = {
        {"an empty lock file (killed before writing its owner)", "Tockbell.ini.lock", ""},
        {"the lock file of a dead process", "Tockbell.ini.lock", "999999999\nsaveloop\nhost\n"},
        {"a half-written new file", "Tockbell.ini.new", setBytes(u'B').left(100)},
    };
    for (const Trace &trace : traces) {
        SCOPED_TRACE(trace.name);
        ASSERT_TRUE(commitSet(path, u'A'));
        QFile file(folder + '/' + trace.file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(trace.bytes);
        file.close();
        Watchdog watchdog(trace.name);
        QElapsedTimer time;
        time.start();
        EXPECT_TRUE(commitSet(path, u'B'));
        std::printf("commit beside %s: %lld ms\n", trace.name,
                    static_cast<long long>(time.elapsed()));
        EXPECT_EQ(whichSet(readBytes(path)), 'B');
        EXPECT_EQ(folderEntries(folder), QStringList{"Tockbell.ini"});
    }
}

// The same for the lock that keeps a second instance from starting: left empty by an instance
// killed while taking it, it must not keep every later start away.
TEST_F(Reliability, AnEmptyInstanceLockLeftByAKillDoesNotBlockTheNextStart)
{
    const QString lockPath = tmp.path() + "/tockbell.lock";
    QFile empty(lockPath);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    InstanceLockFile next(lockPath);
    EXPECT_EQ(next.tryLock(), InstanceLockFile::State::Held);
}

} // namespace
