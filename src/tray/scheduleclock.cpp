#include "tray/scheduleclock.h"

#include "platform/desktop/clock.h"
#include "platform/desktop/walltimer.h"
#include "tray/schedule.h"

namespace tockbell {

ScheduleClock::ScheduleClock(Clock &clock, WallTimer &timer, std::function<QString()> scheduledText,
                             std::function<void()> onTick, QObject *parent)
    : QObject(parent), m_clock(clock), m_timer(timer), m_scheduledText(std::move(scheduledText)),
      m_onTick(std::move(onTick))
{
    connect(&m_timer, &WallTimer::fired, this, &ScheduleClock::look);
    connect(&m_timer, &WallTimer::clockChanged, this, &ScheduleClock::look);
}

void ScheduleClock::start()
{
    if (m_running)
        return;
    m_running = true;
    look();
}

void ScheduleClock::stop()
{
    m_running = false;
    m_timer.disarm();
}

void ScheduleClock::look()
{
    if (!m_running)
        return;
    const QDateTime now = m_clock.now();
    m_timer.armAt(schedule::nextWake(now, m_scheduledText()).value_or(now.addSecs(3600)));
    m_onTick();
}

} // namespace tockbell
