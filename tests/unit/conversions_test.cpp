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
    for (const Case &c : cases)
        EXPECT_EQ(parseReal(QString::fromUtf8(c.text), kRussian), c.expected) << c.text;
    EXPECT_EQ(parseReal("10,5", kEnglish), std::nullopt);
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

TEST(Conversions, RealsAreWrittenShortAndReadBackUnchanged)
{
    EXPECT_EQ(formatReal(255.0f, kRussian), "255");
    EXPECT_EQ(formatReal(14385.0f, kRussian), "14385");
    EXPECT_EQ(formatReal(10.5f, kRussian), "10,5");
    EXPECT_EQ(formatReal(10.5f, kEnglish), "10.5");
    EXPECT_EQ(formatReal(1234567.0f, kEnglish), "1234567");
    for (float value : {0.1f, -5000.0f, 3.4e38f, -1e30f, 12345.67f, 1e-20f}) {
        const QString text = formatReal(value, kRussian);
        const auto back = parseReal(text, kRussian);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        EXPECT_EQ(formatReal(*back, kRussian), text);
    }
}

TEST(LooseValue, WritesTheTextFormOfWhatItHolds)
{
    EXPECT_EQ(LooseValue("Arial").toText(kEnglish), "Arial");
    EXPECT_EQ(LooseValue(std::int16_t(204)).toText(kEnglish), "204");
    EXPECT_EQ(LooseValue(std::int32_t(-3)).toText(kEnglish), "-3");
    EXPECT_EQ(LooseValue(10.5f).toText(kRussian), "10,5");
    EXPECT_EQ(LooseValue(true).toText(kEnglish), "True");
    EXPECT_EQ(LooseValue(false).toText(kEnglish), "False");
}

TEST(LooseValue, ConvertsOnReading)
{
    EXPECT_EQ(LooseValue("10").toReal(kEnglish), 10.0f);
    EXPECT_EQ(LooseValue("TRUE").toBool(kEnglish), true);
    EXPECT_EQ(LooseValue("x").toBool(kEnglish), std::nullopt);
    EXPECT_EQ(LooseValue(10.5f).toInt32(kEnglish), 10); // halves go to the even neighbour
    EXPECT_EQ(LooseValue(11.5f).toInt32(kEnglish), 12);
    EXPECT_EQ(LooseValue(true).toInt32(kEnglish), -1);
    EXPECT_EQ(LooseValue(std::int32_t(70000)).toInt16(kEnglish), std::nullopt);
}

} // namespace
