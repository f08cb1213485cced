#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/inifile.h"
#include "platform/label.h"
#include "settings/settingsrecord.h"
#include "support/fakes.h"
#include "tools/reliability.h"
#include "tray/frmtray.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tockbell;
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
        EXPECT_EQ(fx.readStore(), before) << "the old store is kept whole";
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

} // namespace
