#include "platform/desktop/zonewatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tockbell;

namespace {

// A folder standing for /etc with its zone file, and two zones to lead it to.
class ZoneFolder {
public:
    ZoneFolder()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("etc"));
        QDir(m_dir.path()).mkpath(QStringLiteral("zoneinfo"));
        write(zone("A"), "zone A");
        write(zone("B"), "zone B");
        write(localtime(), "zone UTC");
    }
    QString localtime() const { return m_dir.filePath(QStringLiteral("etc/localtime")); }
    QString zone(const char *name) const
    {
        return m_dir.filePath(QStringLiteral("zoneinfo/")) + name;
    }
    QString sibling(const char *name) const
    {
        return m_dir.filePath(QStringLiteral("etc/")) + name;
    }

    // In place, as cp does.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A new file or link renamed onto the name, as timedatectl and package updates do.
    void replaceByFile(const QByteArray &bytes) const
    {
        write(sibling(".localtime.new"), bytes);
        ASSERT_EQ(
            ::rename(QFile::encodeName(sibling(".localtime.new")), QFile::encodeName(localtime())),
            0);
    }
    void replaceByLink(const char *zoneName) const
    {
        ASSERT_TRUE(QFile::link(zone(zoneName), sibling(".localtime.new")));
        ASSERT_EQ(
            ::rename(QFile::encodeName(sibling(".localtime.new")), QFile::encodeName(localtime())),
            0);
    }

private:
    QTemporaryDir m_dir;
};

// One watcher through a run of changes, each seen: the watch follows the name to every new file
// and link. Within a step the change is complete before the watcher reads, so one step's
// events never leak into the next.
TEST(ZoneWatcher, SeesEveryWayTheZoneFileChanges)
{
    ZoneFolder folder;
    ZoneWatcher watcher(folder.localtime());
    ASSERT_TRUE(watcher.isWatching());
    const struct {
        const char *name;
        std::function<void()> change;
    } steps[] = {
        {"written over in place", [&] { ZoneFolder::write(folder.localtime(), "zone X"); }},
        {"replaced by a new file", [&] { folder.replaceByFile("zone Y"); }},
        {"the new file written over", [&] { ZoneFolder::write(folder.localtime(), "zone Z"); }},
        {"replaced by a link", [&] { folder.replaceByLink("A"); }},
        {"the zone it leads to written over", [&] { ZoneFolder::write(folder.zone("A"), "A2"); }},
        {"the link replaced by another", [&] { folder.replaceByLink("B"); }},
        {"the new link's zone written over", [&] { ZoneFolder::write(folder.zone("B"), "B2"); }},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(folder.localtime())); }},
        {"made again as a link",
         [&] { ASSERT_TRUE(QFile::link(folder.zone("A"), folder.localtime())); }},
        {"its zone written over", [&] { ZoneFolder::write(folder.zone("A"), "A3"); }},
    };
    for (const auto &step : steps) {
        QSignalSpy changed(&watcher, &ZoneWatcher::changed);
        step.change();
        EXPECT_TRUE(changed.wait(10000)) << step.name;
    }
}

TEST(ZoneWatcher, OtherNamesInTheFolderAndZonesNoLongerUsedAreNotAChange)
{
    ZoneFolder folder;
    folder.replaceByLink("A");
    ZoneWatcher watcher(folder.localtime());
    QSignalSpy changed(&watcher, &ZoneWatcher::changed);
    ZoneFolder::write(folder.sibling("resolv.conf"), "nameserver 192.0.2.1");
    ZoneFolder::write(folder.zone("B"), "B2");
    // What the kernel queued is read as the event loop passes.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    folder.replaceByLink("B");
    ASSERT_TRUE(changed.wait(10000));
    QCoreApplication::processEvents();
    changed.clear();
    ZoneFolder::write(folder.zone("A"), "A2");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "a zone left behind is no change";
}

} // namespace
