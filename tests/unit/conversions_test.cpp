#include "settings/conversions.h"
#include "settings/loosevalue.h"

#include <gtest/gtest.h>

using namespace tockbell;

namespace {

const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

TEST(Conversions, Int32AcceptsSignedDecimalsWithBlanksInRange)
{
    struct Case {
        const char *text;
        std::optional<std::int32_t> expected;
    } cases[] = {
        {"4", 4},
        {" -12 ", -12},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"18446744073709551620", std::nullopt}, // 2^64 + 4 must not wrap round to 4
        {"-18446744073709551620", std::nullopt},
        {"000000000000000000000000042", 42}, // leading zeros are no overflow
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"4.0", std::nullopt},
        {"0x10", std::nullopt},
        {"1 000", std::nullopt},
        {"١٢", std::nullopt}, // digits of another script are not decimal digits here
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseInt32(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(Conversions, Int16RangeIsChecked)
{
    EXPECT_EQ(parseInt16("32767"), std::int16_t(32767));
    EXPECT_EQ(parseInt16("-32768"), std::int16_t(-32768));
    EXPECT_EQ(parseInt16("32768"), std::nullopt);
    EXPECT_EQ(parseInt16("18446744073709551620"), std::nullopt); // 2^64 + 4
}

TEST(Conversions, RealAcceptsLocaleSeparatorAndPointButNoOddForms)
{
    struct Case {
        const char *text;
        std::optional<float> expected;
    } cases[] = {
        {"255", 255.0f},         {"10,5", 10.5f},           {"10.5", 10.5f},
        {" -5000 ", -5000.0f},   {"-1e30", -1e30f},         {"3.4e38", 3.4e38f},
        {"1E+07", 1e7f},         {"", std::nullopt},        {"nan", std::nullopt},
        {"inf", std::nullopt},   {"0x1p3", std::nullopt},   {"1e39", std::nullopt},
        {"1 000", std::nullopt}, {"1,000,5", std::nullopt}, {"e5", std::nullopt},
        {"5e", std::nullopt},    {".", std::nullopt},       {",5", 0.5f},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseReal(QString::fromUtf8(c.text), kRussian), c.expected) << c.text;
        EXPECT_EQ(parseReal(QString::fromUtf8(c.text), kEnglish), c.expected) << c.text;
    }
}

// Earlier builds wrote reals in the locale's own form; those stores must keep loading, under
// any locale the next start has.
TEST(Conversions, RealReadsWhatAnyLocaleWrites)
{
    struct Case {
        const char *text;
        std::optional<float> expected;
    } cases[] = {
        {"٢٥٥", 255.0f},                // Arabic-Indic digits (ar_EG)
        {"۱۴۳۸۵", 14385.0f},            // Persian digits (fa_IR)
        {"\u22125000,5", -5000.5f},     // U+2212 minus (sv_SE, fi_FI)
        {"\u061C-٥٠٠٠٫٥", -5000.5f},    // ar_EG: a letter mark before the minus
        {"\u200E\u2212۵۰۰۰", -5000.0f}, // fa_IR: a left-to-right mark before the minus
        {"১০.৫", 10.5f},                // Bengali digits
        {"१०.५", 10.5f},                // Devanagari digits (mr_IN)
        {"٢٥٥x", std::nullopt},
        {"٢ ٥", std::nullopt},
        {"−", std::nullopt},
        {"٫", std::nullopt},
        {"١٬٠٠٠", std::nullopt}, // grouping is never accepted
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(parseReal(text, QLocale::c()), c.expected) << c.text;
        EXPECT_EQ(parseReal(text, kRussian), c.expected) << c.text;
    }
}

TEST(Conversions, BoolTakesWordsInAnyCaseOrNumbers)
{
    EXPECT_EQ(parseBool("True", kEnglish), true);
    EXPECT_EQ(parseBool("fALSE", kEnglish), false);
    EXPECT_EQ(parseBool("0", kEnglish), false);
    EXPECT_EQ(parseBool("-1", kEnglish), true);
    EXPECT_EQ(parseBool("2.5", kEnglish), true);
    EXPECT_EQ(parseBool("yes", kEnglish), std::nullopt);
    EXPECT_EQ(parseBool("", kEnglish), std::nullopt);
}

// What the save writes under any locale reads back unchanged under every other, and so does
// what earlier builds wrote (the locale's own digits, minus sign and separator).
TEST(Conversions, RealsRoundTripBetweenEveryPairOfLocales)
{
    const QLocale locales[] = {
        QLocale::c(),
        kRussian,
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Finnish, QLocale::Finland),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Persian, QLocale::Iran),
        QLocale(QLocale::Bangla, QLocale::Bangladesh),
        QLocale(QLocale::Marathi, QLocale::India),
    };
    const float values[] = {255.0f, 14385.0f, -5000.0f, -5000.5f, 10.5f, -1e30f, 0.1f, 3.4e38f};
    for (const QLocale &writer : locales) {
        for (const float value : values) {
            const QString text = formatReal(value);
            QLocale legacyLocale = writer;
            legacyLocale.setNumberOptions(QLocale::OmitGroupSeparator);
            const QString legacy = legacyLocale.toString(double(value), 'g', 7);
            for (const QChar c : text)
                EXPECT_LT(c.unicode(), 0x80) << text.toStdString();
            for (const QLocale &reader : locales) {
                SCOPED_TRACE(writer.name().toStdString() + " -> " + reader.name().toStdString());
                EXPECT_EQ(parseReal(text, reader), value) << text.toStdString();
                const auto old = parseReal(legacy, reader);
                ASSERT_TRUE(old.has_value()) << legacy.toStdString();
                EXPECT_FLOAT_EQ(*old, value) << legacy.toStdString();
            }
        }
    }
}

TEST(Conversions, RealsAreWrittenShortInTheCForm)
{
    EXPECT_EQ(formatReal(255.0f), "255");
    EXPECT_EQ(formatReal(14385.0f), "14385");
    EXPECT_EQ(formatReal(-5000.5f), "-5000.5");
    EXPECT_EQ(formatReal(1234567.0f), "1234567");
    EXPECT_EQ(formatReal(12345678.0f), "12345678");
    for (float value : {0.1f, -5000.0f, 3.4e38f, -1e30f, 12345.67f, 1e-20f, 1e-45f}) {
        const QString text = formatReal(value);
        EXPECT_EQ(parseReal(text, kRussian), value) << text.toStdString();
    }
}

TEST(LooseValue, WritesTheTextFormOfWhatItHolds)
{
    EXPECT_EQ(LooseValue("Arial").toText(), "Arial");
    EXPECT_EQ(LooseValue(std::int16_t(204)).toText(), "204");
    EXPECT_EQ(LooseValue(std::int32_t(-3)).toText(), "-3");
    EXPECT_EQ(LooseValue(10.5f).toText(), "10.5");
    EXPECT_EQ(LooseValue(true).toText(), "True");
    EXPECT_EQ(LooseValue(false).toText(), "False");
}

TEST(LooseValue, ConvertsOnReading)
{
    EXPECT_EQ(LooseValue("10").toReal(kEnglish), 10.0f);
    EXPECT_EQ(LooseValue("TRUE").toBool(kEnglish), true);
    EXPECT_EQ(LooseValue("x").toBool(kEnglish), std::nullopt);
    EXPECT_EQ(LooseValue(10.5f).toInt32(), 10); // halves go to the even neighbour
    EXPECT_EQ(LooseValue(11.5f).toInt32(), 12);
    EXPECT_EQ(LooseValue(true).toInt32(), -1);
    EXPECT_EQ(LooseValue(std::int32_t(70000)).toInt16(), std::nullopt);
}

} // namespace
