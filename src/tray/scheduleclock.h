#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tockbell {

class Clock;
class WallTimer;

// The daily schedule: while running, it compares the local time "hh:mm:ss" with the scheduled
// text and calls the hit action on equality. It looks when started, then sleeps until the next
// instant at which the two texts can be equal, and looks again whenever the wall clock is set.
class ScheduleClock : public QObject {
    Q_OBJECT
public:
    ScheduleClock(Clock &clock, WallTimer &timer, std::function<QString()> scheduledText,
                  std::function<void()> onHit, QObject *parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // One look at the clock, as a tick does.
    void TTime_Timer();

    // The next instant after now whose local time reads as the scheduled text; empty when the
    // text is not of the form "hh:mm:ss" (it can never match). Never sleeps more than an hour,
    // so that a change of the time zone is noticed too.
    static std::optional<QDateTime> nextWake(const QDateTime &now, const QString &scheduled);

private:
    void look();

    Clock &m_clock;
    WallTimer &m_timer;
    std::function<QString()> m_scheduledText;
    std::function<void()> m_onHit;
    bool m_running = false;
};

} // namespace tockbell
