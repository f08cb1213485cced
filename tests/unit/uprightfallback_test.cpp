#include "platform/widgets/label.h"
#include "platform/widgets/uprightfallback.h"

#include <QFont>
#include <QImage>
#include <gtest/gtest.h>

namespace tockbell {
namespace {

QFont messageFont(bool italic)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    font.setItalic(italic);
    return font;
}

// A label as the notification's message or caption, drawn black on white.
QImage drawn(const QString &text, bool italic, bool wrap)
{
    Label label(text);
    label.setWordWrap(wrap);
    label.setFont(messageFont(italic));
    label.resize(257, wrap ? 153 : 17);
    label.setAutoFillBackground(true);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    label.setPalette(pal);
    label.setForeColor(0);
    return label.grab().toImage();
}

TEST(UprightFallback, OnlyTheTextTheItalicFaceLacksIsSetUpright)
{
    // The default message font, Arial italic, is Liberation Sans Italic here: Latin and
    // Cyrillic, no Arabic; no italic face here has Arabic.
    const QString text = QStringLiteral("Пора مرحبا بالعالم Hello");
    const QList<QTextLayout::FormatRange> ranges = uprightWhereItalicLacks(text, messageFont(true));
    QString upright;
    for (const QTextLayout::FormatRange &range : ranges) {
        upright += text.mid(range.start, range.length) + QLatin1Char('|');
        EXPECT_FALSE(range.format.fontItalic());
        EXPECT_TRUE(range.format.hasProperty(QTextFormat::FontItalic));
    }
    EXPECT_EQ(upright, QStringLiteral("مرحبا|بالعالم|"));
    EXPECT_TRUE(uprightWhereItalicLacks(text, messageFont(false)).isEmpty());
}

TEST(UprightFallback, ArabicInAnItalicFontIsDrawnWithTheUprightGlyphsNotBoxes)
{
    const QString arabic = QStringLiteral("مرحبا بالعالم");
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "message, wrapped" : "caption, one line");
        const QImage italic = drawn(arabic, true, wrap);
        EXPECT_EQ(italic, drawn(arabic, false, wrap));
        // Latin text keeps its italic face.
        EXPECT_NE(drawn(QStringLiteral("Hello"), true, wrap),
                  drawn(QStringLiteral("Hello"), false, wrap));
    }
}

} // namespace
} // namespace tockbell
