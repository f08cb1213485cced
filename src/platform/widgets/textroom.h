#pragma once

#include <QChar>
#include <QtGlobal>

namespace tockbell::textroom {

// Whether a character takes room where it is drawn: letters, digits, blanks, line breaks and
// tabs do; marks sit on the letter before them; format and control characters take none.
enum class Room { Taken, Mark, None };

// Marks that take no room still cost their shaping and drawing, the more when they stack on one
// letter (a million accents take seconds): no more than these are kept of a text cut to what a
// box shows.
constexpr qsizetype kMaxMarks = 1 << 14;
constexpr qsizetype kMaxOtherZeroWidth = 1 << 16;

inline Room roomOf(char32_t c)
{
    if (c == U'\n' || c == U'\t')
        return Room::Taken;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return Room::Mark;
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return Room::None;
    default:
        // Letters by category that the Unicode standard leaves invisible (Hangul fillers).
        return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ? Room::None : Room::Taken;
    }
}

} // namespace tockbell::textroom
