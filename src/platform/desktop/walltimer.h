#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>

namespace tockbell {

// Wakes the program at an instant of the wall clock, and says when the local time jumps: the
// wall clock is set (a step by the user or by time synchronisation) or the time zone changes,
// so that a schedule can look again instead of polling. One pending instant at a time.
class WallTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void armAt(const QDateTime &instant) = 0;
    virtual void disarm() = 0;

signals:
    void fired();
    void clockChanged();
};

// timerfd on CLOCK_REALTIME with TFD_TIMER_CANCEL_ON_SET, and the system's zone file watched:
// no wakeups until the instant comes, the clock is set or the zone changes.
class RealtimeWallTimer final : public WallTimer {
    Q_OBJECT
public:
    explicit RealtimeWallTimer(QObject *parent = nullptr);
    ~RealtimeWallTimer() override;
    void armAt(const QDateTime &instant) override;
    void disarm() override;

private:
    void onReadable();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tockbell
