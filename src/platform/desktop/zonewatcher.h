#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace tockbell {

// Says when the system's time zone may have changed: its zone file written over, or its name
// given to another file or link (as timedatectl and the zone's package do), or removed. The C
// library has read the new zone by the time the signal comes, so local times read in its
// handlers are the new zone's. Nothing runs while nothing changes (inotify on the file and on its
// folder, no polling).
class ZoneWatcher : public QObject {
    Q_OBJECT
public:
    static QString systemZoneFile() { return QStringLiteral("/etc/localtime"); }

    explicit ZoneWatcher(const QString &zoneFile = systemZoneFile(), QObject *parent = nullptr);
    ~ZoneWatcher() override;

    // False when the system gives no way to watch (no inotify, no watch left for the folder).
    bool isWatching() const;

signals:
    void changed();

private:
    void watchFile();
    void onReadable();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tockbell
