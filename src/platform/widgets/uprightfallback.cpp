#include "platform/widgets/uprightfallback.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace tockbell {

QList<QTextLayout::FormatRange> uprightWhereItalicLacks(const QString &text, const QFont &font)
{
    QList<QTextLayout::FormatRange> ranges;
    if (!font.italic())
        return ranges;
    QFont uprightFont = font;
    uprightFont.setItalic(false);
    const QFontMetricsF italic(font);
    const QFontMetricsF upright(uprightFont);
    QTextLayout::FormatRange range;
    range.start = -1;
    range.format.setFontItalic(false);
    for (qsizetype i = 0; i <= text.size();) {
        char32_t code = 0;
        qsizetype length = 1;
        if (i < text.size()) {
            code = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(text[i], text[i + 1]);
                length = 2;
            }
        }
        const bool lacking =
            i < text.size() && !italic.inFontUcs4(code) && upright.inFontUcs4(code);
        if (lacking && range.start < 0)
            range.start = int(i);
        if (!lacking && range.start >= 0) {
            range.length = int(i) - range.start;
            ranges << range;
            range.start = -1;
        }
        i += length;
    }
    return ranges;
}

} // namespace tockbell
