#include "platform/widgets/visibletext.h"

#include <algorithm>
#include <optional>

namespace tockbell {
namespace {

// Whether a character takes room where it is drawn: letters, digits, blanks, line breaks and
// tabs do; marks sit on the letter before them; format and control characters take none.
enum class Room { Taken, Mark, None };

// Marks that take no room still cost their shaping and drawing, the more when they stack on one
// letter (a million accents take seconds): no more than these are kept of a text cut to what a
// box shows.
constexpr qsizetype kMaxMarks = 1 << 14;
constexpr qsizetype kMaxOtherZeroWidth = 1 << 16;

Room roomOf(char32_t c)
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

// What is kept of a line whose visible part cannot be told without laying it out.
constexpr qsizetype kMaxUntoldLine = 1 << 14;

enum class Kind { LeftToRight, RightToLeft, Weak, Other };

// What a character does to the order of a line: strong left to right, strong right to left,
// nothing (neutral and weak characters that follow their neighbours, European digits), or
// anything else (Arabic digits, explicit embeddings, overrides and isolates, paragraph breaks).
Kind kindOf(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirL:
        return Kind::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return Kind::RightToLeft;
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirNSM:
    case QChar::DirBN:
    case QChar::DirS:
    case QChar::DirWS:
    case QChar::DirON:
        return Kind::Weak;
    default:
        return Kind::Other;
    }
}

// The character at i, a surrogate pair taken whole; length is 1 or 2.
char32_t at(const QString &text, qsizetype i, qsizetype end, qsizetype *length)
{
    const char16_t c = text.at(i).unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < end && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
    }
    *length = 1;
    return c;
}

// The character that ends just before i; length is 1 or 2.
char32_t before(const QString &text, qsizetype from, qsizetype i, qsizetype *length)
{
    const char16_t c = text.at(i - 1).unicode();
    if (QChar::isLowSurrogate(c) && i - 2 >= from && text.at(i - 2).isHighSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(text.at(i - 2).unicode(), c);
    }
    *length = 1;
    return c;
}

struct Counts {
    qsizetype wide = 0;
    qsizetype marks = 0;
    qsizetype otherZeroWidth = 0;

    // False when c would go beyond what is kept.
    bool take(char32_t c, qsizetype maxWide)
    {
        switch (roomOf(c)) {
        case Room::Taken:
            return ++wide <= maxWide;
        case Room::Mark:
            return ++marks <= kMaxMarks;
        case Room::None:
            return ++otherZeroWidth <= kMaxOtherZeroWidth;
        }
        return false;
    }
};

// The end of the longest beginning of text[from, to) with at most maxWide characters that take
// room.
qsizetype fitFromStart(const QString &text, qsizetype from, qsizetype to, qsizetype maxWide)
{
    Counts counts;
    qsizetype i = from;
    while (i < to) {
        qsizetype length = 1;
        if (!counts.take(at(text, i, to, &length), maxWide))
            break;
        i += length;
    }
    return i;
}

// The start of the longest end of text[from, to) with at most maxWide characters that take room.
qsizetype fitFromEnd(const QString &text, qsizetype from, qsizetype to, qsizetype maxWide)
{
    Counts counts;
    qsizetype i = to;
    while (i > from) {
        qsizetype length = 1;
        if (!counts.take(before(text, from, i, &length), maxWide))
            break;
        i -= length;
    }
    return i;
}

// Whether text[from, to) has no character of the given kinds; also notes its first strong one.
bool onlyOf(const QString &text, qsizetype from, qsizetype to, bool leftToRight,
            std::optional<Kind> *firstStrong)
{
    for (qsizetype i = from; i < to;) {
        qsizetype length = 1;
        const Kind kind = kindOf(at(text, i, to, &length));
        i += length;
        if (kind == Kind::Weak)
            continue;
        if (kind == Kind::Other || (kind == Kind::LeftToRight) != leftToRight)
            return false;
        if (!*firstStrong)
            *firstStrong = kind;
    }
    return true;
}

// The first strong character of text[from, to), if any.
std::optional<Kind> firstStrongOf(const QString &text, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to;) {
        qsizetype length = 1;
        const Kind kind = kindOf(at(text, i, to, &length));
        i += length;
        if (kind == Kind::LeftToRight || kind == Kind::RightToLeft)
            return kind;
    }
    return std::nullopt;
}

} // namespace

QString visibleBeginning(const QString &text, QSize box)
{
    const qsizetype rows = qsizetype(std::max(0, box.height())) + 1;
    const qsizetype columns = qsizetype(std::max(0, box.width())) + 1;
    // Every row is narrower than the box, so the rows hold no more than this between them.
    const qsizetype end = fitFromStart(text, 0, text.size(), rows * columns);
    return end == text.size() ? text : text.left(end);
}

QString visibleText(const QString &text, const TextBox &box)
{
    if (box.wordWrap)
        return visibleBeginning(text, box.size);
    const qsizetype rows = qsizetype(std::max(0, box.size.height())) + 1;
    const qsizetype columns = qsizetype(std::max(0, box.size.width())) + 1;

    QString shown;
    bool cut = false;
    // Of the text kept so far: its first strong character, and whether it is all left to right.
    std::optional<Kind> firstStrong;
    bool allLeftToRight = true;
    qsizetype start = 0;
    for (qsizetype line = 0;; ++line) {
        if (box.topAligned && line == rows) {
            // The rest is below the box. The newline before it is kept: it ends the last line.
            cut = true;
            break;
        }
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype keepFrom = start;
        qsizetype keepTo = fitFromStart(text, start, end, columns);
        if (keepTo < end) {
            std::optional<Kind> strong = firstStrong;
            if (box.leftAligned && allLeftToRight && onlyOf(text, start, keepTo, true, &strong) &&
                strong == Kind::LeftToRight) {
                // Laid out from the left edge in reading order: what follows is past the right
                // edge.
                firstStrong = strong;
            } else if (strong = firstStrong;
                       box.leftAligned && onlyOf(text, start, end, false, &strong) && strong) {
                // Right to left as a whole: its end is at the left edge. Cut before a strong
                // character, so that what is kept is ordered as it was.
                keepTo = end;
                keepFrom = fitFromEnd(text, start, end, columns);
                while (keepFrom > start && kindOf(text.at(keepFrom).unicode()) != Kind::RightToLeft)
                    --keepFrom;
                firstStrong = strong;
                allLeftToRight = false;
            } else {
                keepTo = fitFromStart(text, start, end, kMaxUntoldLine);
                if (!firstStrong)
                    firstStrong = firstStrongOf(text, start, end);
                allLeftToRight = false;
            }
        } else {
            std::optional<Kind> strong = firstStrong;
            if (!onlyOf(text, start, end, true, &strong))
                allLeftToRight = false;
            if (!firstStrong)
                firstStrong = firstStrongOf(text, start, end);
        }
        cut = cut || keepFrom != start || keepTo != end;
        shown += QStringView(text).sliced(keepFrom, keepTo - keepFrom);
        if (end == text.size())
            break;
        shown += QLatin1Char('\n');
        start = end + 1;
    }
    return cut ? shown : text;
}

} // namespace tockbell
