#include "tray/schedule.h"

#include "platform/desktop/clock.h"

namespace tockbell::schedule {
namespace {

// The second of the day the text names, when it is one the clock writes. The parser alone
// takes more than that (a one-digit field, say); writing its result again tells.
std::optional<QTime> secondOfDay(const QString &scheduled)
{
    const QTime time = QTime::fromString(scheduled, QStringLiteral("HH:mm:ss"));
    if (!time.isValid() || formatTimeOfDay(time) != scheduled)
        return std::nullopt;
    return time;
}

} // namespace

bool matches(const QDateTime &now, const QString &scheduled)
{
    return formatTimeOfDay(now.time()) == scheduled;
}

std::optional<QDateTime> nextWake(const QDateTime &now, const QString &scheduled)
{
    const std::optional<QTime> target = secondOfDay(scheduled);
    if (!target)
        return std::nullopt;
    const QDateTime limit = now.addSecs(3600);
    // A time that falls into the gap of a daylight-saving change does not exist that day.
    for (int day = 0; day <= 2; ++day) {
        QDateTime candidate = now; // keeps the time zone of the clock
        candidate.setTime(QTime(0, 0));
        candidate = candidate.addDays(day);
        candidate.setTime(*target);
        if (candidate.isValid() && candidate.time() == *target && candidate > now)
            return candidate < limit ? candidate : limit;
    }
    return limit;
}

} // namespace tockbell::schedule
