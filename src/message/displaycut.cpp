#include "message/displaycut.h"

#include "platform/widgets/textroom.h"

#include <algorithm>

namespace tockbell {
namespace {

using textroom::kMaxMarks;
using textroom::kMaxOtherZeroWidth;
using textroom::Room;
using textroom::roomOf;

} // namespace

QString displayedPart(const QString &text, QSize box)
{
    const qsizetype lines = qsizetype(std::max(0, box.height())) + 1;
    const qsizetype perLine = qsizetype(std::max(0, box.width())) + 1;
    const qsizetype maxWide = lines * perLine;
    qsizetype wide = 0;
    qsizetype marks = 0;
    qsizetype otherZeroWidth = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const Room room = roomOf(c);
        if (room == Room::Taken && ++wide > maxWide)
            break;
        if (room == Room::Mark && ++marks > kMaxMarks)
            break;
        if (room == Room::None && ++otherZeroWidth > kMaxOtherZeroWidth)
            break;
        i += length;
    }
    return i == text.size() ? text : text.left(i);
}

} // namespace tockbell
