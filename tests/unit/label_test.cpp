#include "platform/widgets/label.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <gtest/gtest.h>

namespace tockbell {
namespace {

// The columns and rows of a label's picture that hold text, on a white background.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

Ink inkOf(Label &label)
{
    label.setAutoFillBackground(true);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    label.setPalette(pal);
    label.setForeColor(0);
    const QImage image = label.grab().toImage();
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 160)
                continue;
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// The message label's box; the caption line is as wide.
constexpr int kWidth = 257;
constexpr int kHeight = 153;

TEST(Label, AlignmentCodesMeanTheSameSideForEveryScript)
{
    const QString texts[] = {QStringLiteral("Пора обедать"), QStringLiteral("שלום עולם"),
                             QStringLiteral("مرحبا بالعالم"),
                             // Hebrew first: the paragraph runs right to left.
                             QStringLiteral("שלום abc")};
    for (const QString &text : texts) {
        for (bool wrap : {false, true}) {
            for (int code : {0, 1, 2}) {
                SCOPED_TRACE(text.toStdString() + (wrap ? " wrapped, code " : ", code ") +
                             std::to_string(code));
                Label label(text);
                label.setWordWrap(wrap);
                label.resize(kWidth, kHeight);
                ASSERT_TRUE(label.setAlignmentCode(code));
                const Ink ink = inkOf(label);
                ASSERT_TRUE(ink.any());
                const int leftGap = ink.left;
                const int rightGap = kWidth - 1 - ink.right;
                switch (code) {
                case 0:
                    EXPECT_LE(leftGap, 3);
                    EXPECT_GT(rightGap, kWidth / 3);
                    break;
                case 1:
                    EXPECT_LE(rightGap, 3);
                    EXPECT_GT(leftGap, kWidth / 3);
                    break;
                default:
                    EXPECT_LE(std::abs(leftGap - rightGap), 3);
                    break;
                }
            }
        }
    }
    Label label(QStringLiteral("x"));
    EXPECT_FALSE(label.setAlignmentCode(3));
    EXPECT_EQ(label.alignmentCode(), 0);
}

TEST(Label, AWordWiderThanTheBoxIsBrokenAnywhere)
{
    const int lineSpacing = QFontMetrics(Label(QString()).font()).lineSpacing();
    for (int code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        Label label(QString(60, QChar(0x0428)) + QStringLiteral(" конец")); // Ш
        label.setWordWrap(true);
        label.resize(kWidth, kHeight);
        label.setAlignmentCode(code);
        const Ink ink = inkOf(label);
        ASSERT_TRUE(ink.any());
        // Each line is filled to within a letter of both edges, and the word goes on below.
        const int letter = QFontMetrics(label.font()).horizontalAdvance(QChar(0x0428));
        EXPECT_LE(ink.left, letter);
        EXPECT_GE(ink.right, kWidth - 1 - letter);
        EXPECT_GT(ink.bottom, 2 * lineSpacing);
    }
}

QString repeated(const QString &piece, int length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

// A value label keeps its whole caption and looks exactly as a plain label showing all of it,
// but hands QLabel only what its box can show, whatever the script and the lines.
TEST(Label, AValueLabelShowsWhatAPlainOneShowsOfAnyTextAndLaysOutOnlyThat)
{
    const QString latin = repeated(QStringLiteral("Пора обедать, "), 20000);
    const QString hebrew = repeated(QStringLiteral("שלום עולם "), 20000);
    const QString arabic = repeated(QStringLiteral("مرحبا بالعالم "), 20000);
    const QString marks = QStringLiteral("a") + QString(1000, QChar(0x0301)) + latin;
    const struct {
        const char *name;
        QString text;
        bool wrap;
        int longestShown; // in characters
    } cases[] = {
        {"short", QStringLiteral("Текст в сообщении"), false, 17},
        {"one long line", latin, false, 300},
        {"long lines", latin.left(3000) + QLatin1Char('\n') + latin, false, 400},
        {"many lines", repeated(QStringLiteral("строка\n"), 280000), false, 400},
        {"right to left", hebrew, false, 300},
        // Once a line has right-to-left script, the lines after it are kept up to 16384
        // characters: they may be ordered as one paragraph with it.
        {"right to left, then left to right", hebrew.left(30) + QLatin1Char('\n') + latin, false,
         17000},
        {"Arabic", arabic, false, 300},
        {"mixed directions on one line", latin.left(20) + hebrew.left(15000), false, 15020},
        {"right to left with digits", hebrew.left(5000) + QStringLiteral(" 2026"), false, 17000},
        {"stacked marks", marks, false, 1300},
        {"wrapped", latin, true, 27000},
        {"wrapped right to left", hebrew, true, 27000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.longestShown, 30000) << "all that a paint lays out";
        Label value(c.text);
        value.setShowsOnlyWhatFits(true);
        value.setWordWrap(c.wrap);
        value.resize(169, c.wrap ? kHeight : 17);
        QLabel plain(c.text);
        plain.setTextFormat(Qt::PlainText);
        plain.setAlignment(value.alignment());
        plain.setWordWrap(c.wrap);
        plain.resize(value.size());
        const QImage shown = value.grab().toImage();
        EXPECT_EQ(value.caption(), c.text);
        EXPECT_LE(value.text().size(), c.longestShown);
        // The wrapping value label breaks words as the classic one does, unlike QLabel.
        if (!c.wrap) {
            EXPECT_TRUE(shown == plain.grab().toImage());
        }
    }
}

TEST(Label, AWrappedValueLabelDrawsAsItDidWithTheWholeText)
{
    const QString text = repeated(QStringLiteral("Пора обедать, שלום "), 200000);
    Label whole(text);
    whole.setWordWrap(true);
    whole.resize(kWidth, kHeight);
    Label value(text);
    value.setShowsOnlyWhatFits(true);
    value.setWordWrap(true);
    value.resize(kWidth, kHeight);
    EXPECT_LT(value.text().size(), 50000);
    EXPECT_EQ(value.grab().toImage(), whole.grab().toImage());
    // A bigger box shows more of it.
    const qsizetype before = value.text().size();
    value.resize(kWidth, 2 * kHeight);
    value.grab();
    EXPECT_GT(value.text().size(), before);
    EXPECT_EQ(value.caption(), text);
}

} // namespace
} // namespace tockbell
