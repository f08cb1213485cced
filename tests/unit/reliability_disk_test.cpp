#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/posixfile.h"
#include "platform/storage/inifile.h"
#include "platform/widgets/label.h"
#include "settings/settingsrecord.h"
#include "support/fakes.h"
#include "tools/reliability.h"
#include "tray/frmtray.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace tockbell;
using tockbell::test::FakeMessageBox;
using tockbell::test::folderEntries;
using tockbell::test::ProgramFixture;
using tockbell::test::Watchdog;

namespace {

// Mounts are made in a namespace of this process's own, so that none outlives a crashed test.
bool privateMounts()
{
    static const bool done = ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

class Mount {
public:
    ~Mount()
    {
        if (!m_at.isEmpty())
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    // Empty on success, else why it could not be done.
    QString tmpfs(const QString &at, const char *options)
    {
        privateMounts();
        const QByteArray target = QFile::encodeName(at);
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, options) != 0)
            return QStringLiteral("mount -t tmpfs -o %1: %2").arg(options, std::strerror(errno));
        m_at = target;
        return {};
    }
    QString readOnlyBind(const QString &at)
    {
        privateMounts();
        const QByteArray target = QFile::encodeName(at);
        if (::mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("bind mount: %1").arg(std::strerror(errno));
        m_at = target;
        if (::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0)
            return QStringLiteral("read-only remount: %1").arg(std::strerror(errno));
        return {};
    }

private:
    QByteArray m_at;
};

// Root writes into folders whatever their mode says; for a read-only folder to mean anything
// the save runs as nobody (effective ids only, given back afterwards).
class AsNobody {
public:
    AsNobody()
    {
        if (::geteuid() != 0) {
            m_ok = true; // an ordinary user is held by the mode already
            return;
        }
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            m_why = QStringLiteral("there is no user nobody");
            return;
        }
        m_gidChanged = ::setegid(nobody->pw_gid) == 0;
        m_uidChanged = m_gidChanged && ::seteuid(nobody->pw_uid) == 0;
        m_ok = m_uidChanged;
        if (!m_ok)
            m_why = QStringLiteral("cannot become nobody: %1").arg(std::strerror(errno));
    }
    ~AsNobody()
    {
        if (m_uidChanged)
            (void)!::seteuid(0);
        if (m_gidChanged)
            (void)!::setegid(0);
    }
    AsNobody(const AsNobody &) = delete;
    AsNobody &operator=(const AsNobody &) = delete;
    bool ok() const { return m_ok; }
    const QString &why() const { return m_why; }

private:
    bool m_ok = false;
    bool m_gidChanged = false;
    bool m_uidChanged = false;
    QString m_why;
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holdsEverySetting(const QByteArray &bytes)
{
    const auto document = IniDocument::parse(bytes);
    if (!document)
        return false;
    for (const SettingRow &row : settingsRecord()) {
        if (!document->value(row.section, row.key))
            return false;
    }
    return true;
}

// The store's own text with a comment line that brings the file to exactly size bytes.
QByteArray paddedTo(const QByteArray &store, qsizetype size)
{
    const qsizetype pad = size - store.size() - 3;
    return store + "; " + QByteArray(pad, 'x') + "\n";
}

enum class Save { MessageEsc, SettingsOk };

struct Fault {
    const char *name;
    // Before the program loads the store; empty, or why the fault cannot be made here.
    std::function<QString(ProgramFixture &, Mount &)> beforeLoad;
    // Between the load and the save.
    std::function<void(ProgramFixture &, Mount &)> beforeSave;
    bool saveAsNobody = false;
    // The save writes the complete store anew; otherwise the old file is left as it was.
    bool recreated = false;
};

QString folderOf(ProgramFixture &fx)
{
    return QFileInfo(fx.storePath()).absolutePath();
}

QString fillTmpfs(ProgramFixture &fx, Mount &mount, qsizetype storeSize)
{
    const QString folder = folderOf(fx);
    QDir().mkpath(folder);
    if (QString why = mount.tmpfs(folder, "size=64k,mode=0755"); !why.isEmpty())
        return why;
    fx.startWithDefaults();
    const QByteArray padded = paddedTo(fx.readStore(), storeSize);
    fx.writeStore(padded);
    if (fx.readStore() != padded)
        return QStringLiteral("the padded store did not fit the tmpfs");
    return {};
}

const Fault kFaults[] = {
    // Shows that the save below really writes, so that the faults' "left as it was" means
    // something.
    {"no fault", {}, {}, false, true},
    {"read-only configuration folder",
     [](ProgramFixture &fx, Mount &) {
         fx.startWithDefaults();
         // nobody must reach the folder to find it read-only, rather than be kept out above it.
         ::chmod(QFile::encodeName(QFileInfo(folderOf(fx)).absolutePath()).constData(), 0711);
         ::chmod(QFile::encodeName(folderOf(fx)).constData(), 0555);
         return QString();
     },
     {},
     true},
    {"read-only file system",
     [](ProgramFixture &fx, Mount &mount) {
         fx.startWithDefaults();
         return mount.readOnlyBind(folderOf(fx));
     },
     {}},
    {"store replaced by a folder",
     {},
     [](ProgramFixture &fx, Mount &) {
         QFile::remove(fx.storePath());
         QDir().mkdir(fx.storePath());
     }},
    {"store no longer readable as text",
     {},
     [](ProgramFixture &fx, Mount &) {
         QByteArray bytes = fx.readStore();
         bytes.append("; pasted from elsewhere \0 by mistake\n", 38);
         fx.writeStore(bytes);
     }},
    {"store vanished",
     {},
     [](ProgramFixture &fx, Mount &) { QFile::remove(fx.storePath()); },
     false,
     true},
    {"configuration folder vanished",
     {},
     [](ProgramFixture &fx, Mount &) { QDir(folderOf(fx)).removeRecursively(); },
     false,
     true},
    {"full file system",
     [](ProgramFixture &fx, Mount &mount) { return fillTmpfs(fx, mount, 64 * 1024); },
     {}},
    {"file system without room for a second copy",
     [](ProgramFixture &fx, Mount &mount) { return fillTmpfs(fx, mount, 40 * 1024); },
     {}},
};

class DiskFault : public ::testing::TestWithParam<std::tuple<int, Save>> {};

TEST_P(DiskFault, TheSaveReturnsSaysNothingAndLeavesNoDebris)
{
    const Fault &fault = kFaults[std::get<0>(GetParam())];
    const Save save = std::get<1>(GetParam());
    ProgramFixture fx;
    Mount mount;
    if (fault.beforeLoad) {
        const QString why = fault.beforeLoad(fx, mount);
        if (!why.isEmpty())
            GTEST_SKIP() << fault.name << ": " << why.toStdString();
    } else {
        fx.startWithDefaults();
    }
    const QByteArray before = fx.readStore();
    ASSERT_TRUE(holdsEverySetting(before));

    if (save == Save::MessageEsc) {
        fx.program().tray().MnuShowMessage_Click();
        ASSERT_TRUE(fx.program().messageForm().isVisible());
    } else {
        fx.program().tray().MnuOpenSettings_Click();
        ASSERT_TRUE(fx.program().settingsForm().isVisible());
    }
    // Something to save, so that a save that writes shows.
    if (save == Save::MessageEsc)
        fx.program().messageForm().moveTwips(1515, 1530);
    else
        fx.program().settings().holders.LCaptionString->setCaption("typed before the fault");
    if (fault.beforeSave)
        fault.beforeSave(fx, mount);
    const QByteArray atSave = QFileInfo(fx.storePath()).isFile() ? fx.readStore() : QByteArray();
    {
        Watchdog watchdog(fault.name);
        std::optional<AsNobody> nobody;
        if (fault.saveAsNobody && !nobody.emplace().ok())
            GTEST_SKIP() << fault.name << ": " << nobody->why().toStdString();
        if (save == Save::MessageEsc)
            QTest::keyClick(&fx.program().messageForm(), Qt::Key_Escape);
        else
            fx.program().settingsForm().CmdOK->click();
    }

    EXPECT_FALSE(fx.program().messageForm().isVisible());
    EXPECT_FALSE(fx.program().settingsForm().isVisible());
    EXPECT_TRUE(fx.program().tray().isLoaded()) << "back in the tray";
    EXPECT_TRUE(fx.messageBox.shown.empty()) << fx.messageBox.shown[0].text.toStdString();
    EXPECT_EQ(fx.process.ended, 0);
    EXPECT_EQ(folderEntries(folderOf(fx)), QStringList{"Tockbell.ini"});
    if (fault.recreated) {
        const QByteArray after = fx.readStore();
        EXPECT_TRUE(holdsEverySetting(after));
        const auto document = IniDocument::parse(after);
        ASSERT_TRUE(document);
        if (save == Save::MessageEsc)
            EXPECT_EQ(document->value("General", "FormTop"), QString("1530"));
        else
            EXPECT_EQ(document->value("General", "CaptionString"),
                      QString("typed before the fault"));
    } else if (QFileInfo(fx.storePath()).isDir())
        EXPECT_EQ(folderEntries(fx.storePath()), QStringList{});
    else
        EXPECT_EQ(fx.readStore(), atSave) << "the old store is kept whole";
    ::chmod(QFile::encodeName(folderOf(fx)).constData(), 0755);
}

std::string faultName(const ::testing::TestParamInfo<std::tuple<int, Save>> &info)
{
    std::string name = kFaults[std::get<0>(info.param)].name;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name + (std::get<1>(info.param) == Save::MessageEsc ? "_MessageEsc" : "_SettingsOk");
}

INSTANTIATE_TEST_SUITE_P(Reliability, DiskFault,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFaults))),
                                            ::testing::Values(Save::MessageEsc, Save::SettingsOk)),
                         faultName);

// Leaves about `bytes` free on the file system of `folder` by writing a filler file there.
bool leaveFree(const QString &folder, qint64 bytes)
{
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    struct statvfs vfs {};
    while (::statvfs(QFile::encodeName(folder).constData(), &vfs) == 0 &&
           qint64(vfs.f_bavail) * qint64(vfs.f_frsize) > bytes) {
        if (filler.write(block) != block.size() || !filler.flush())
            break;
    }
    return true;
}

// A store as a user grows it: long texts, many comment lines, and one value that cannot be read.
QByteArray usersBrokenStore(ProgramFixture &fx, qsizetype size)
{
    fx.startWithDefaults();
    QByteArray store = fx.readStore();
    store.replace("MessageIcon=4", "MessageIcon=four");
    for (int i = 0; store.size() < size - 100; ++i)
        store.prepend("; note " + QByteArray::number(i) + ": " + QByteArray(60, 'n') + "\n");
    return paddedTo(store, size);
}

QString backupIn(const QString &folder)
{
    const QStringList backups = QDir(folder).entryList({"Tockbell.ini.bad-*"}, QDir::Files);
    return backups.size() == 1 ? folder + "/" + backups[0] : QString();
}

struct FailureCase {
    const char *name;
    // Puts the user's broken store in place; empty, or why this cannot be made here.
    std::function<QString(ProgramFixture &, Mount &, QByteArray &)> arrange;
    bool loadAsNobody = false;
    enum Outcome { MovedAndDefaults, MovedNoDefaults, LeftAlone } outcome;
};

void chownTree(const QString &path, uid_t uid, gid_t gid)
{
    (void)!::chown(QFile::encodeName(path).constData(), uid, gid);
}

const passwd *nobodyUser()
{
    return ::getpwnam("nobody");
}

// A folder that nobody owns (and may write, unless mode says otherwise), reachable from above.
QString prepareFolderForNobody(ProgramFixture &fx, mode_t mode)
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root to hand the folder to another user");
    const passwd *nobody = nobodyUser();
    if (!nobody)
        return QStringLiteral("there is no user nobody");
    const QString folder = folderOf(fx);
    ::chmod(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), 0711);
    chownTree(folder, nobody->pw_uid, nobody->pw_gid);
    ::chmod(QFile::encodeName(folder).constData(), mode);
    return {};
}

const FailureCase kFailureCases[] = {
    {"27 KiB store with 16 KiB free",
     [](ProgramFixture &fx, Mount &mount, QByteArray &bytes) {
         QDir().mkpath(folderOf(fx));
         if (QString why = mount.tmpfs(folderOf(fx), "size=64k,mode=0755"); !why.isEmpty())
             return why;
         bytes = usersBrokenStore(fx, 27 * 1024);
         fx.writeStore(bytes);
         if (fx.readStore() != bytes || !leaveFree(folderOf(fx), 16 * 1024))
             return QStringLiteral("the store did not fit the tmpfs");
         return QString();
     },
     false, FailureCase::MovedAndDefaults},
    {"full file system",
     [](ProgramFixture &fx, Mount &mount, QByteArray &bytes) {
         QDir().mkpath(folderOf(fx));
         if (QString why = mount.tmpfs(folderOf(fx), "size=64k,mode=0755"); !why.isEmpty())
             return why;
         bytes = usersBrokenStore(fx, 27 * 1024);
         fx.writeStore(bytes);
         if (fx.readStore() != bytes || !leaveFree(folderOf(fx), 0))
             return QStringLiteral("the store did not fit the tmpfs");
         return QString();
     },
     false, FailureCase::MovedNoDefaults},
    {"store of mode 000",
     [](ProgramFixture &fx, Mount &, QByteArray &bytes) {
         bytes = usersBrokenStore(fx, 4096);
         fx.writeStore(bytes);
         if (QString why = prepareFolderForNobody(fx, 0755); !why.isEmpty())
             return why;
         chownTree(fx.storePath(), nobodyUser()->pw_uid, nobodyUser()->pw_gid);
         ::chmod(QFile::encodeName(fx.storePath()).constData(), 0);
         return QString();
     },
     true, FailureCase::MovedAndDefaults},
    {"store left by root with mode 0600",
     [](ProgramFixture &fx, Mount &, QByteArray &bytes) {
         bytes = usersBrokenStore(fx, 4096);
         fx.writeStore(bytes);
         ::chmod(QFile::encodeName(fx.storePath()).constData(), 0600);
         return prepareFolderForNobody(fx, 0755);
     },
     true, FailureCase::MovedAndDefaults},
    {"folder the user cannot write",
     [](ProgramFixture &fx, Mount &, QByteArray &bytes) {
         bytes = usersBrokenStore(fx, 4096);
         fx.writeStore(bytes);
         if (QString why = prepareFolderForNobody(fx, 0555); !why.isEmpty())
             return why;
         chownTree(fx.storePath(), nobodyUser()->pw_uid, nobodyUser()->pw_gid);
         return QString();
     },
     true, FailureCase::LeftAlone},
};

class FailurePathFault : public ::testing::TestWithParam<int> {};

// Whatever the disk or the file's owner, the defaults never take the place of a store that was
// not first kept whole, and the user is told where it went, or that it was left alone.
TEST_P(FailurePathFault, TheUsersBytesSurviveAndTheUserIsToldWhere)
{
    const FailureCase &c = kFailureCases[GetParam()];
    ProgramFixture fx;
    Mount mount;
    QByteArray bytes;
    if (const QString why = c.arrange(fx, mount, bytes); !why.isEmpty())
        GTEST_SKIP() << c.name << ": " << why.toStdString();
    fx.messageBox.shown.clear();
    fx.process.ended = 0;
    {
        Watchdog watchdog(c.name);
        std::optional<AsNobody> nobody;
        if (c.loadAsNobody && !nobody.emplace().ok())
            GTEST_SKIP() << c.name << ": " << nobody->why().toStdString();
        EXPECT_FALSE(fx.program().loadSettings());
    }
    ::chmod(QFile::encodeName(folderOf(fx)).constData(), 0755);
    ASSERT_EQ(fx.messageBox.shown.size(), 1u);
    EXPECT_EQ(fx.process.ended, 1);
    const QString text = fx.messageBox.shown[0].text;
    const QString backup = backupIn(folderOf(fx));
    if (c.outcome == FailureCase::LeftAlone) {
        EXPECT_EQ(backup, QString());
        EXPECT_TRUE(text.contains(fx.storePath())) << text.toStdString();
        ::chmod(QFile::encodeName(fx.storePath()).constData(), 0644);
        EXPECT_EQ(fx.readStore(), bytes) << "left as it was";
        return;
    }
    ASSERT_FALSE(backup.isEmpty()) << folderEntries(folderOf(fx)).join(' ').toStdString();
    EXPECT_TRUE(text.contains(backup)) << text.toStdString();
    ::chmod(QFile::encodeName(backup).constData(), 0600);
    EXPECT_EQ(readBytes(backup), bytes) << "kept whole";
    if (c.outcome == FailureCase::MovedAndDefaults) {
        EXPECT_TRUE(text.startsWith("Возникла ошибка при чтении настроек из реестра!\r\n"
                                    "Необходимо перезагрузить программу."))
            << text.toStdString();
        EXPECT_TRUE(holdsEverySetting(fx.readStore()));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fx.storePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0600, 0600u) << "the owner can read and write the new store";
    } else {
        EXPECT_TRUE(text.contains("Не удалось записать")) << text.toStdString();
    }
}

QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({"Tockbell.ini.bad-*"}, QDir::Files, QDir::Name);
}

// The file the failure path's warning says the old store now is: the line after "сохранён как".
QString namedBackup(const FakeMessageBox &box)
{
    if (box.shown.empty())
        return {};
    const QStringList lines = box.shown.back().text.split("\r\n");
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].endsWith(QStringLiteral("сохранён как")))
            return lines[i + 1];
    }
    return {};
}

// Thirty starts on a 2 MB store that stays unreadable, as when a user keeps starting the program
// without mending the file; every second start it is a different broken file. Each time the
// warning names a file that holds the user's bytes, a start on the same bytes as the one before
// keeps no second copy, and no more than five backups are ever left.
TEST(Reliability, ThirtyBadStartsKeepAtMostFiveBackupsEachNamedWithTheUsersBytes)
{
    ProgramFixture fx;
    const QByteArray broken = usersBrokenStore(fx, 2 << 20);
    const QString folder = folderOf(fx);
    QStringList made; // every backup the warnings named, in the order they came
    for (int start = 0; start < 30; ++start) {
        const QByteArray bytes = broken + "; broken file " + QByteArray::number(start / 2) + "\n";
        fx.writeStore(bytes);
        fx.messageBox.shown.clear();
        EXPECT_FALSE(fx.program().loadSettings()) << start;
        ASSERT_EQ(fx.messageBox.shown.size(), 1u) << start;
        const QString named = namedBackup(fx.messageBox);
        EXPECT_TRUE(named.startsWith(folder + "/Tockbell.ini.bad-")) << named.toStdString();
        EXPECT_EQ(readBytes(named), bytes) << start << ": " << named.toStdString();
        EXPECT_TRUE(holdsEverySetting(fx.readStore())) << start;
        if (start % 2 == 1) {
            EXPECT_EQ(named, made.last()) << start << ": the same bytes again, no second copy";
        } else {
            EXPECT_FALSE(made.contains(named)) << start;
            made.append(named);
        }

        QStringList expected;
        for (const QString &path : made.mid(std::max<qsizetype>(0, made.size() - 5)))
            expected.append(QFileInfo(path).fileName());
        QStringList backups = backupsIn(folder);
        expected.sort();
        backups.sort();
        EXPECT_EQ(backups, expected) << start << ": the newest five";
    }
}

// A save that waits for the store's lock in vain says so in words, with where the old file went.
TEST(Reliability, FailurePathSaysWhenAnotherProgramHoldsTheStore)
{
    ProgramFixture fx;
    const QByteArray broken = usersBrokenStore(fx, 4096);
    fx.writeStore(broken);
    const UniqueFd lock(
        ::open(QFile::encodeName(fx.storePath() + ".lock").constData(), O_RDWR | O_CREAT, 0600));
    ASSERT_TRUE(lock);
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    fx.messageBox.shown.clear();

    EXPECT_FALSE(fx.program().loadSettings());

    ASSERT_EQ(fx.messageBox.shown.size(), 1u);
    const QString text = fx.messageBox.shown[0].text;
    EXPECT_TRUE(text.contains("(файл занят другой программой)")) << text.toStdString();
    EXPECT_EQ(readBytes(namedBackup(fx.messageBox)), broken) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Reliability, FailurePathFault,
                         ::testing::Range(0, int(std::size(kFailureCases))),
                         [](const ::testing::TestParamInfo<int> &row) {
                             std::string name = kFailureCases[row.param].name;
                             for (char &ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

} // namespace
