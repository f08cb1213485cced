#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The daily schedule's one rule: a scheduled text matches when the local time of day, written
// "hh:mm:ss" as the clock writes it, reads exactly as the text. A text the clock never writes
// ("9:00:00", "24:00:00", a blank at either end, other digits) never matches.
namespace tockbell::schedule {

// Does the time of day of now read as the scheduled text?
bool matches(const QDateTime &now, const QString &scheduled);

// When to look next: the first instant after now whose time of day reads as the scheduled text,
// or an hour from now if that comes first (so that a change of the local time nobody reported
// is seen within the hour). Empty when the text can never match.
std::optional<QDateTime> nextWake(const QDateTime &now, const QString &scheduled);

} // namespace tockbell::schedule
