#include "platform/storage/inifile.h"

#include <gtest/gtest.h>

using tockbell::IniDocument;

namespace {

IniDocument parsed(const QByteArray &bytes)
{
    std::optional<IniDocument> doc = IniDocument::parse(bytes);
    EXPECT_TRUE(doc.has_value()) << bytes.toStdString();
    return doc.value_or(IniDocument());
}

struct HardValue {
    const char *name;
    QString value;
    QByteArray written = {}; // the value's line; empty: "Value=" and the value itself
};

void PrintTo(const HardValue &v, std::ostream *os)
{
    *os << v.name;
}

class IniRoundTrip : public ::testing::TestWithParam<HardValue> {};

TEST_P(IniRoundTrip, ValueReadsBackExactly)
{
    const HardValue &hard = GetParam();
    IniDocument doc;
    doc.setValue("General", "Before", "b");
    doc.setValue("General", "Value", hard.value);
    doc.setValue("General", "After", "a");
    const QByteArray bytes = doc.toBytes();

    const QByteArray line = hard.written.isEmpty() ? "Value=" + hard.value.toUtf8() : hard.written;
    EXPECT_EQ(bytes, "[General]\nBefore=b\n" + line + "\nAfter=a\n");

    const IniDocument back = parsed(bytes);
    EXPECT_EQ(back.value("General", "Value"), hard.value);
    EXPECT_EQ(back.value("General", "Before"), QString("b"));
    EXPECT_EQ(back.value("General", "After"), QString("a"));
    EXPECT_EQ(back.toBytes(), bytes);
}

const HardValue kHardValues[] = {
    {"WindowsPath", R"(C:\Sound.wav)"},
    {"DoubleBackslash", R"(\\server\share\\)"},
    {"TrailingBackslash", R"(C:\dir\)"},
    {"EscapeLookalike", R"(a\nb\r\0)"},
    {"EqualsAndSemicolon", "a=b;c=d ; not a comment"},
    {"StartsWithSemicolon", "; x"},
    {"StartsWithHash", "#ff0000"},
    {"Quotes", R"("quoted" and 'single')"},
    {"Blanks", "  leading and trailing \t ", "Value*=\\s leading and trailing \t\\s"},
    {"LeadingTab", "\tx", R"(Value*=\tx)"},
    {"InnerBlanks", "a  b\tc"},
    {"Commas", "Wake up, now, please"},
    {"Cyrillic", QString::fromUtf8("Пора вставать, Токбелл!")},
    {"Emoji", QString::fromUtf8("⏰ 🔔 👨‍👩")},
    {"Empty", ""},
    {"OnlyBlank", " ", R"(Value*=\s)"},
    {"OnlyBlanks", "   ", R"(Value*=\s \s)"},
    {"BlankAndBackslash", " \\", R"(Value*=\s\\)"},
    {"StartsWithStar", "*bold*"},
    {"Brackets", "[General]"},
    {"LF", "line one\nline two", R"(Value*=line one\nline two)"},
    {"CR", "a\rb", R"(Value*=a\rb)"},
    {"CRLF", "a\r\nb\r\n", R"(Value*=a\r\nb\r\n)"},
    {"TrailingCR", "value\r", R"(Value*=value\r)"},
    {"StarAndLF", "*\n*", R"(Value*=*\n*)"},
    {"LFAndBackslashes", "C:\\new\\n\n\\", R"(Value*=C:\\new\\n\n\\)"},
    {"NUL", QString::fromUtf16(u"a\0b", 3), R"(Value*=a\0b)"},
    {"OnlyLF", "\n", R"(Value*=\n)"},
};

INSTANTIATE_TEST_SUITE_P(HardValues, IniRoundTrip, ::testing::ValuesIn(kHardValues),
                         [](const ::testing::TestParamInfo<HardValue> &row) {
                             return std::string(row.param.name);
                         });

TEST(IniDocument, HandEditedFileKeepsForeignLinesInPlace)
{
    IniDocument doc = parsed("; Tockbell settings\n"
                             "   # edited by hand\n"
                             "[General]\n"
                             "  Sound = C:\\Sound.wav \n"
                             "Unknown=keep me\n"
                             "Volume=5\n"
                             "this line is garbage\n"
                             "=no key\n"
                             "\n"
                             "[Other]\n"
                             "Foo=bar\n"
                             "[font] ; trailing comment\n"
                             "Name=Arial\n"
                             "; Size=10\n");

    EXPECT_EQ(doc.value("general", "SOUND"), QString("C:\\Sound.wav"));
    EXPECT_EQ(doc.value("Font", "name"), QString("Arial"));
    EXPECT_EQ(doc.value("Font", "Size"), std::nullopt);
    EXPECT_EQ(doc.value("General", "Foo"), std::nullopt);

    doc.setValue("GENERAL", "volume", "7");
    doc.setValue("General", "NewKey", "n");
    doc.setValue("Font", "Size", "12");
    doc.setValue("Brand", "X", "y");
    EXPECT_TRUE(doc.remove("other", "foo"));
    EXPECT_FALSE(doc.remove("Other", "Foo"));

    EXPECT_EQ(doc.toBytes(), QByteArray("; Tockbell settings\n"
                                        "   # edited by hand\n"
                                        "[General]\n"
                                        "  Sound = C:\\Sound.wav \n"
                                        "Unknown=keep me\n"
                                        "Volume=7\n"
                                        "NewKey=n\n"
                                        "this line is garbage\n"
                                        "=no key\n"
                                        "\n"
                                        "[Other]\n"
                                        "[font] ; trailing comment\n"
                                        "Name=Arial\n"
                                        "Size=12\n"
                                        "; Size=10\n"
                                        "\n"
                                        "[Brand]\n"
                                        "X=y\n"));
}

TEST(IniDocument, EachLineKeepsItsBreakAndNewLinesFollowTheFirst)
{
    IniDocument doc = parsed("\xEF\xBB\xBF[General]\r\nKey=value\r\nOther= x \r\nlf=1\n; note\r\n");
    EXPECT_EQ(doc.value("General", "Key"), QString("value"));
    EXPECT_EQ(doc.value("General", "Other"), QString("x"));
    doc.setValue("General", "Key", "new");
    doc.setValue("General", "Added", "a");
    doc.setValue("Font", "Size", "9");
    EXPECT_EQ(doc.toBytes(), QByteArray("[General]\r\nKey=new\r\nOther= x \r\nlf=1\nAdded=a\r\n"
                                        "; note\r\n\r\n[Font]\r\nSize=9\r\n"));
    EXPECT_EQ(parsed("a=1\nb=2").toBytes(), QByteArray("a=1\nb=2\n"));
    EXPECT_EQ(parsed("a=1\r\nb=2").toBytes(), QByteArray("a=1\r\nb=2\r\n"));
}

// What Python's configparser, Ansible's ini_file and INI tutorials write.
TEST(IniDocument, BlanksAroundTheEqualsSignAreNotPartOfKeyOrValue)
{
    IniDocument doc = parsed("[General]\n"
                             "MessageTime = 06:04:57\n"
                             "CaptionString\t=\tПодъём  \n"
                             "SoundString =C:\\Sound.wav\t\n"
                             "Empty = \n"
                             "Text* = \\s two \\s\n");
    EXPECT_EQ(doc.value("General", "MessageTime"), QString("06:04:57"));
    EXPECT_EQ(doc.value("General", "CaptionString"), QString::fromUtf8("Подъём"));
    EXPECT_EQ(doc.value("General", "SoundString"), QString("C:\\Sound.wav"));
    EXPECT_EQ(doc.value("General", "Empty"), QString(""));
    EXPECT_EQ(doc.value("General", "Text"), QString("  two  "));
}

// A save stages every key; the ones whose value did not change stay as the user spelled them.
TEST(IniDocument, SavingTheSameValueKeepsTheLineAndAnotherRewritesIt)
{
    const QByteArray text = "[General]\n"
                            "MessageTime = 06:04:57\n"
                            "Text* = \\s two\n"
                            "Plain*=abc\n"
                            "Volume=5\n";
    IniDocument doc = parsed(text);
    doc.setValue("General", "MessageTime", "06:04:57");
    doc.setValue("General", "Text", "  two");
    doc.setValue("General", "Plain", "abc");
    doc.setValue("General", "Volume", "5");
    EXPECT_EQ(doc.toBytes().toStdString(), text.toStdString());

    doc.setValue("General", "MessageTime", "07:00:00");
    doc.setValue("General", "Text", "x\ny");
    doc.setValue("General", "Plain", "abd");
    EXPECT_EQ(doc.toBytes(), QByteArray("[General]\n"
                                        "MessageTime=07:00:00\n"
                                        "Text*=x\\ny\n"
                                        "Plain=abd\n"
                                        "Volume=5\n"));
}

TEST(IniDocument, ADocumentThatForgetsSpellingReadsTheSameValues)
{
    IniDocument doc = parsed("; comment\n"
                             "[General]\n"
                             "Text* = a\\tb\n"
                             "Plain*=abc\n"
                             "Time = 06:04:57\n"
                             "garbage\n");
    doc.forgetSpelling();
    EXPECT_EQ(doc.value("General", "Text"), QString("a\tb"));
    EXPECT_EQ(doc.value("General", "Plain"), QString("abc"));
    EXPECT_EQ(doc.value("General", "Time"), QString("06:04:57"));
    EXPECT_EQ(doc.toBytes(), QByteArray("; comment\n"
                                        "[General]\n"
                                        "Text=a\tb\n"
                                        "Plain=abc\n"
                                        "Time=06:04:57\n"
                                        "garbage\n"));
}

TEST(IniDocument, LastLineWithoutLineBreakAndCharactersAroundIt)
{
    // Only one CR is a line ending; a CR inside a line belongs to the text.
    IniDocument doc = parsed("[A]\nk=v\r\r\nm=a\rb\nlast=end");
    EXPECT_EQ(doc.value("A", "k"), QString("v\r"));
    EXPECT_EQ(doc.value("A", "m"), QString("a\rb"));
    EXPECT_EQ(doc.value("A", "last"), QString("end"));
    EXPECT_EQ(IniDocument().toBytes(), QByteArray());
    EXPECT_EQ(parsed("").toBytes(), QByteArray());
}

TEST(IniDocument, DuplicateKeysFirstWinsAndRemoveTakesAll)
{
    IniDocument doc = parsed("[A]\nk=1\nK=2\n[a]\nk=3\n");
    EXPECT_EQ(doc.value("a", "k"), QString("1"));
    doc.setValue("A", "k", "one");
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\nk=one\nK=2\n[a]\nk=3\n"));
    EXPECT_TRUE(doc.remove("A", "K"));
    EXPECT_EQ(doc.value("A", "k"), std::nullopt);
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\n[a]\n"));
}

TEST(IniDocument, EscapedFormIsTheSameKey)
{
    IniDocument doc = parsed("[A]\nText * =one\\ntwo\\\\three\\q\\\n");
    EXPECT_EQ(doc.value("A", "text"), QString("one\ntwo\\three\\q\\"));

    doc.setValue("A", "TEXT", "plain");
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\nText=plain\n"));
    doc.setValue("A", "text", "x\ny");
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\nText*=x\\ny\n"));
    EXPECT_TRUE(doc.remove("A", "Text"));
    EXPECT_EQ(doc.toBytes(), QByteArray("[A]\n"));
}

TEST(IniDocument, KeysBeforeAnyHeaderFormTheUnnamedSection)
{
    IniDocument doc = parsed("top=1\n[A]\nk=2\n");
    EXPECT_EQ(doc.value("", "top"), QString("1"));
    EXPECT_EQ(doc.value("A", "top"), std::nullopt);
    doc.setValue("", "second", "2");
    EXPECT_EQ(doc.toBytes(), QByteArray("top=1\nsecond=2\n[A]\nk=2\n"));
}

TEST(IniDocument, RejectsInvalidUtf8AndNul)
{
    const QByteArray bad[] = {
        QByteArray("[A]\nk=\xFF\n"),
        QByteArray("k=\xC0\x80"),         // overlong NUL
        QByteArray("k=\xE0\x80\xAF"),     // overlong '/'
        QByteArray("k=\xED\xA0\x80"),     // UTF-16 surrogate
        QByteArray("k=\xF4\x90\x80\x80"), // beyond U+10FFFF
        QByteArray("k=\xE2\x82"),         // cut off at the end
        QByteArray("k=\xE2\x82x\n"),      // cut off inside
        QByteArray("k=\x80"),             // lone continuation byte
        QByteArray("k=a\0b\n", 7),        // NUL
        QByteArray("\0", 1),
    };
    for (const QByteArray &bytes : bad)
        EXPECT_FALSE(IniDocument::parse(bytes).has_value()) << bytes.toHex().toStdString();
    EXPECT_TRUE(IniDocument::parse("k=\xF4\x8F\xBF\xBF \xEF\xBB\xBF").has_value());
}

TEST(IniDocument, HugeLinesAndManyLines)
{
    const QString longValue(8 * 1024 * 1024, QChar(u'ж'));
    QByteArray bytes = "[A]\nlong=" + longValue.toUtf8() + "\n";
    for (int i = 0; i < 200000; ++i)
        bytes += "k" + QByteArray::number(i) + "=v\n";
    const IniDocument doc = parsed(bytes);
    EXPECT_EQ(doc.value("A", "long"), longValue);
    EXPECT_EQ(doc.value("A", "k199999"), QString("v"));
    EXPECT_EQ(doc.toBytes(), bytes);
}

} // namespace
