#include "platform/storage/settingsstore.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using tockbell::SettingsStore;
using R = SettingsStore::ReadResult;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class Store : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    QStringList entries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    QTemporaryDir tmp;
    QString folder = tmp.path() + "/Tockbell";
    QString path = folder + "/Tockbell.ini";
};

TEST_F(Store, DefaultPathFollowsXdgConfigHome)
{
    EXPECT_EQ(SettingsStore::defaultFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + "/Tockbell/Tockbell.ini");
}

// The XDG rules ignore a relative value: the store must not depend on the current folder.
TEST_F(Store, AnUnsetEmptyOrRelativeXdgConfigHomeMeansDotConfig)
{
    for (const std::optional<QByteArray> &value :
         {std::optional<QByteArray>(), std::optional<QByteArray>(""),
          std::optional<QByteArray>("relcfg"), std::optional<QByteArray>("./cfg")}) {
        SCOPED_TRACE(value.value_or("(unset)").toStdString());
        Environment environment;
        environment.set("XDG_CONFIG_HOME", value);
        environment.set("HOME", QFile::encodeName(tmp.path()));
        EXPECT_EQ(SettingsStore::defaultFilePath(), tmp.path() + "/.config/Tockbell/Tockbell.ini");
    }
}

TEST_F(Store, MissingFileIsEmptyAndNotCreatedByReading)
{
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Missing);
    EXPECT_EQ(store.get("General", "Key"), QString());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(store.commit()); // nothing staged
    EXPECT_FALSE(QFileInfo::exists(folder));
    const SettingsStore::Kept kept = store.keepAside();
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(kept.path, QString());
}

TEST_F(Store, CommitCreatesThePrivateFileAndUpdatesTheSnapshot)
{
    const mode_t oldMask = ::umask(0);
    SettingsStore store(path);
    store.save("General", "Sound", "C:\\Sound.wav");
    store.save("Font", "Name", QString::fromUtf8("Ёлка\nвторая строка"));
    store.save("General", "Gone", "x");
    store.remove("general", "gone");
    const bool committed = store.commit();
    ::umask(oldMask);
    ASSERT_TRUE(committed);

    EXPECT_EQ(readBytes(path), QByteArray("[General]\nSound=C:\\Sound.wav\n\n[Font]\n"
                                          "Name*=Ёлка\\nвторая строка\n"));
    EXPECT_EQ(modeOf(path) & S_IWOTH, 0u);
    EXPECT_EQ(store.get("General", "Sound"), QString("C:\\Sound.wav"));
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});

    SettingsStore other(path);
    EXPECT_EQ(other.read(), R::Ok);
    EXPECT_EQ(other.get("font", "name"), QString::fromUtf8("Ёлка\nвторая строка"));
}

TEST_F(Store, ReplacingKeepsHandEditsAndPermissions)
{
    writeBytes(path,
               "; mine\r\n[General]\r\nVolume = 5\r\nUnknown=1\r\n\r\n[Elsewhere]\r\nA=b\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    SettingsStore store(path);
    ASSERT_EQ(store.read(), R::Ok);
    EXPECT_EQ(store.get("General", "Volume"), QString("5"));
    store.save("GENERAL", "volume", "7");
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(
        readBytes(path),
        QByteArray("; mine\r\n[General]\r\nVolume=7\r\nUnknown=1\r\n\r\n[Elsewhere]\r\nA=b\r\n"));
    EXPECT_EQ(modeOf(path), 0640u);
}

TEST_F(Store, CommitMergesWithAnotherWriter)
{
    writeBytes(path, "[General]\nShared=old\n");
    SettingsStore mine(path);
    SettingsStore theirs(path);
    ASSERT_EQ(mine.read(), R::Ok);
    ASSERT_EQ(theirs.read(), R::Ok);

    theirs.save("General", "Theirs", "t");
    theirs.save("General", "Shared", "from them");
    ASSERT_TRUE(theirs.commit());
    // A hand edit in between survives as well.
    writeBytes(path, readBytes(path) + "; added by hand\n");

    mine.save("General", "Mine", "m");
    ASSERT_TRUE(mine.commit());
    EXPECT_EQ(readBytes(path),
              QByteArray("[General]\nShared=from them\nTheirs=t\nMine=m\n; added by hand\n"));
    EXPECT_EQ(mine.get("General", "Theirs"), QString("t"));
}

TEST_F(Store, WritersInParallelLoseNoKeys)
{
    constexpr int kWriters = 4;
    constexpr int kCommits = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            SettingsStore store(path);
            for (int i = 0; i < kCommits; ++i) {
                // A commit that loses the race for the lock says so; the writer tries again.
                bool done = false;
                for (int attempt = 0; attempt < 20 && !done; ++attempt) {
                    store.save(QString("W%1").arg(w), QString("K%1").arg(i), QString::number(i));
                    done = store.commit();
                }
                if (!done)
                    ++failures;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    ASSERT_EQ(failures, 0);

    SettingsStore store(path);
    ASSERT_EQ(store.read(), R::Ok);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kCommits; ++i)
            EXPECT_EQ(store.get(QString("W%1").arg(w), QString("K%1").arg(i)), QString::number(i));
    }
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
}

TEST_F(Store, DirectoryAtThePath)
{
    ASSERT_TRUE(QDir().mkpath(path));
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);
    EXPECT_FALSE(store.keepAside().ok) << "a folder is the user's own arrangement";
    store.save("General", "Key", "v");
    EXPECT_FALSE(store.commit());
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(Store, FifoAtThePathDoesNotBlock)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);
    EXPECT_FALSE(store.keepAside().ok);
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
}

TEST_F(Store, DeviceAtThePathDoesNotBlockAndIsNeverMoved)
{
    SettingsStore store("/dev/zero");
    EXPECT_EQ(store.read(), R::Unreadable);
    const SettingsStore::Kept kept = store.keepAside();
    EXPECT_FALSE(kept.ok);
    EXPECT_TRUE(kept.error.isError());
    EXPECT_TRUE(QFileInfo::exists("/dev/zero"));
}

TEST_F(Store, OversizedFileIsUnreadable)
{
    writeBytes(path, "[General]\nKey=v\n");
    ASSERT_TRUE(QFile::resize(path, 64 * 1024 * 1024 + 1)); // sparse, costs no disk
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);
    EXPECT_EQ(store.get("General", "Key"), QString());
}

TEST_F(Store, FileWithoutReadPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files regardless of their mode";
    writeBytes(path, "[General]\nKey=v\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);
    const SettingsStore::Kept kept = store.keepAside();
    ASSERT_TRUE(kept.ok) << "moving needs no right to read";
    EXPECT_EQ(entries(), QStringList{QFileInfo(kept.path).fileName()});
}

TEST_F(Store, ReadOnlyFolderFailsCleanly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    writeBytes(path, "[General]\nKey=old\n");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    SettingsStore store(path);
    ASSERT_EQ(store.read(), R::Ok);
    store.save("General", "Key", "new");
    const bool committed = store.commit();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(committed);
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
    EXPECT_EQ(readBytes(path), QByteArray("[General]\nKey=old\n"));
    EXPECT_EQ(store.get("General", "Key"), QString("old"));
}

TEST_F(Store, HeldLockFailsAndDropsTheStagedChanges)
{
    writeBytes(path, "[General]\nKey=old\n");
    QLockFile holder(path + ".lock");
    ASSERT_TRUE(holder.tryLock());
    SettingsStore store(path);
    store.save("General", "Key", "new");
    EXPECT_FALSE(store.commit());
    holder.unlock();

    EXPECT_TRUE(store.commit());
    EXPECT_EQ(readBytes(path), QByteArray("[General]\nKey=old\n"));
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
}

TEST_F(Store, LockOfADeadProcessIsTakenOver)
{
    QProcess gone;
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    writeBytes(path + ".lock", QByteArray::number(pid) + "\ntockbell\n\n");

    SettingsStore store(path);
    store.save("General", "Key", "v");
    EXPECT_TRUE(store.commit());
    EXPECT_EQ(readBytes(path), QByteArray("[General]\nKey=v\n"));
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
}

TEST_F(Store, UnreadableContentIsKeptByteForByteUnderANewName)
{
    static const char raw[] = "[General]\r\nKey=\xFF\xFE broken\r\n\0tail";
    const QByteArray bad(raw, sizeof raw - 1);
    writeBytes(path, bad);
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);

    const SettingsStore::Kept first = store.keepAside();
    writeBytes(path, bad + "again");
    const SettingsStore::Kept second = store.keepAside();
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(path) + R"(\.bad-\d{8}T\d{6}Z(-\d+)?)"));
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_TRUE(name.match(first.path).hasMatch()) << first.path.toStdString();
    EXPECT_TRUE(name.match(second.path).hasMatch()) << second.path.toStdString();
    EXPECT_NE(first.path, second.path) << "a kept file is never overwritten";
    EXPECT_EQ(readBytes(first.path), bad);
    EXPECT_EQ(readBytes(second.path), bad + "again");
    EXPECT_FALSE(QFileInfo::exists(path));

    store.save("General", "Key", "v");
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(readBytes(path), QByteArray("[General]\nKey=v\n"));
    EXPECT_EQ(readBytes(first.path), bad);
}

// Twelve backups in quick succession, most within one second: the newest five stay, each with its
// bytes, and what the program never made, a link named like a backup too, is left alone.
TEST_F(Store, OnlyTheNewestFiveBackupsStayAndNothingElseIsRemoved)
{
    const QStringList usersOwn = {"Tockbell.ini.bad-19990101T000000Z", "Tockbell.ini.bad-mine",
                                  "Tockbell.ini.bad-20000101T000000Z.txt"};
    writeBytes(folder + "/Tockbell.ini.bad-mine", "mine");
    writeBytes(folder + "/Tockbell.ini.bad-20000101T000000Z.txt", "mine");
    ASSERT_TRUE(QFile::link(folder + "/Tockbell.ini.bad-mine",
                            folder + "/Tockbell.ini.bad-19990101T000000Z"));
    SettingsStore store(path);
    QStringList made;
    for (int i = 0; i < 12; ++i) {
        writeBytes(path, "broken " + QByteArray::number(i));
        const SettingsStore::Kept kept = store.keepAside();
        ASSERT_TRUE(kept.ok) << i;
        EXPECT_FALSE(made.contains(kept.path)) << i;
        made.append(kept.path);
    }
    QStringList expected = usersOwn;
    for (const QString &kept : made.mid(7))
        expected.append(QFileInfo(kept).fileName());
    expected.sort();
    QStringList left = entries();
    left.sort();
    EXPECT_EQ(left, expected);
    for (int i = 7; i < 12; ++i)
        EXPECT_EQ(readBytes(made[i]), "broken " + QByteArray::number(i));
}

// A dotfile manager's chain of links stays in place: the file at its end is what is kept
// aside and what a save replaces.
TEST_F(Store, AChainOfLinksIsFollowedToTheFileAtItsEnd)
{
    QDir().mkpath(folder);
    const QString real = tmp.path() + "/dotfiles/real.ini";
    QDir().mkpath(QFileInfo(real).absolutePath());
    writeBytes(real, "[General]\r\nKey=old\r\n");
    ASSERT_TRUE(QFile::link("dotfiles/real.ini", tmp.path() + "/mid.ini"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/mid.ini", path));

    SettingsStore store(path);
    ASSERT_EQ(store.read(), R::Ok);
    store.save("General", "Key", "new");
    ASSERT_TRUE(store.commit());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(tmp.path() + "/mid.ini").isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("[General]\r\nKey=new\r\n"));

    const SettingsStore::Kept kept = store.keepAside();
    ASSERT_TRUE(kept.ok);
    EXPECT_TRUE(kept.path.startsWith(real + ".bad-")) << kept.path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(Store, ALoopOfLinksIsAnErrorAndNothingIsMoved)
{
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::link(path + ".b", path));
    ASSERT_TRUE(QFile::link(path, path + ".b"));
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Unreadable);
    EXPECT_FALSE(store.keepAside().ok);
    store.save("General", "Key", "v");
    EXPECT_FALSE(store.commit());
    EXPECT_TRUE(store.lastError().isError());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(Store, EmptyFileIsReadableAndNotBackedUp)
{
    writeBytes(path, "");
    SettingsStore store(path);
    EXPECT_EQ(store.read(), R::Ok);
    const SettingsStore::Kept kept = store.keepAside();
    EXPECT_TRUE(kept.ok);
    EXPECT_EQ(kept.path, QString()) << "nothing to keep";
    EXPECT_EQ(entries(), QStringList{"Tockbell.ini"});
}

} // namespace
