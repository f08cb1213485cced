#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tockbell {

class Clock;
class WallTimer;

// When the schedule looks at the clock: while running, it ticks when started, then sleeps until
// the next instant at which the local time "hh:mm:ss" can equal the scheduled text, and ticks
// again then and whenever the wall clock is set or the time zone changes. The tick does the
// comparing; it must not stop the clock while it runs (the tray acts on a hit once the tick has
// returned).
class ScheduleClock : public QObject {
    Q_OBJECT
public:
    ScheduleClock(Clock &clock, WallTimer &timer, std::function<QString()> scheduledText,
                  std::function<void()> onTick, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_running; }

private:
    void look();

    Clock &m_clock;
    WallTimer &m_timer;
    std::function<QString()> m_scheduledText;
    std::function<void()> m_onTick;
    bool m_running = false;
};

} // namespace tockbell
