#include "settings/settingsrecord.h"

#include "platform/desktop/syscolor.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/form.h"
#include "platform/widgets/label.h"
#include "settings/conversions.h"

namespace tockbell {
namespace {

using LabelMember = Label *SettingsHolders::*;
using ColorMember = ColorBox *SettingsHolders::*;
using CheckMember = CheckBox *SettingsHolders::*;
using IntMember = std::int32_t ProgramSettings::*;

SettingRow textRow(const char *key, LabelMember label, const char *defaultText)
{
    return {QString::fromLatin1(key), kSectionGeneral,
            [=](SettingsHolders &h) { (h.*label)->setCaption(QString::fromUtf8(defaultText)); },
            [=](SettingsHolders &h, const QString &text, const QLocale &) {
                (h.*label)->setCaption(text);
                return true;
            },
            [=](const SettingsHolders &h, const QLocale &) { return (h.*label)->caption(); }};
}

SettingRow colorRow(const char *key, ColorMember box, int sysColor)
{
    return {QString::fromLatin1(key), kSectionGeneral,
            [=](SettingsHolders &h) { (h.*box)->setBackColor(GetSysColor(sysColor)); },
            [=](SettingsHolders &h, const QString &text, const QLocale &) {
                const auto value = parseInt32(text);
                return value && *value >= 0 && (h.*box)->setBackColor(RgbValue(*value));
            },
            [=](const SettingsHolders &h, const QLocale &) {
                return QString::number((h.*box)->backColor());
            }};
}

SettingRow checkRow(const char *key, CheckMember box, int defaultState)
{
    return {QString::fromLatin1(key), kSectionGeneral,
            [=](SettingsHolders &h) { (h.*box)->setValue(defaultState); },
            [=](SettingsHolders &h, const QString &text, const QLocale &) {
                const auto value = parseInt16(text);
                return value && (h.*box)->setValue(*value);
            },
            [=](const SettingsHolders &h, const QLocale &) {
                return QString::number((h.*box)->value());
            }};
}

SettingRow intRow(const char *key, IntMember member, std::function<std::int32_t()> defaultValue)
{
    return {QString::fromLatin1(key), kSectionGeneral,
            [=](SettingsHolders &h) { h.program->*member = defaultValue(); },
            [=](SettingsHolders &h, const QString &text, const QLocale &) {
                const auto value = parseInt32(text);
                if (value)
                    h.program->*member = *value;
                return value.has_value();
            },
            [=](const SettingsHolders &h, const QLocale &) {
                return QString::number(h.program->*member);
            }};
}

// Font values are kept as stored; they are converted when the font is applied.
SettingRow fontRow(const char *key, MessageFontElement element,
                   std::function<LooseValue()> defaultValue)
{
    return {QString::fromLatin1(key), kSectionFont,
            [=](SettingsHolders &h) { h.program->MessageFont[element] = defaultValue(); },
            [=](SettingsHolders &h, const QString &text, const QLocale &) {
                h.program->MessageFont[element] = text;
                return true;
            },
            [=](const SettingsHolders &h, const QLocale &) {
                return h.program->MessageFont[element].toText();
            }};
}

constexpr float kDefaultTopTwips = 255;

std::vector<SettingRow> buildRecord()
{
    std::vector<SettingRow> rows;
    rows.push_back(textRow("CaptionString", &SettingsHolders::LCaptionString, "Текст в заголовке"));
    rows.push_back(textRow("MessageString", &SettingsHolders::LMessageString, "Текст в сообщении"));
    rows.push_back(textRow("SoundString", &SettingsHolders::LSoundString, "C:\\Sound.wav"));
    rows.push_back(intRow("MessageIcon", &ProgramSettings::MessageIcon, [] { return 4; }));
    rows.push_back(textRow("MessageTime", &SettingsHolders::LMessageTime, "12:00:00"));
    rows.push_back(colorRow("FormColor", &SettingsHolders::PFormColor, COLOR_INFOBK));
    rows.push_back(colorRow("MessageColor", &SettingsHolders::PMessageColor, COLOR_WINDOW));

    rows.push_back(fontRow("FontColor", FontColorElement,
                           [] { return LooseValue(std::int32_t(GetSysColor(COLOR_WINDOWTEXT))); }));
    rows.push_back(fontRow("FontName", FontNameElement, [] { return LooseValue("Arial"); }));
    rows.push_back(fontRow("FontSize", FontSizeElement, [] { return LooseValue("10"); }));
    rows.push_back(fontRow("FontBold", FontBoldElement, [] { return LooseValue(false); }));
    rows.push_back(fontRow("FontItalic", FontItalicElement, [] { return LooseValue(true); }));
    rows.push_back(
        fontRow("FontUnderline", FontUnderlineElement, [] { return LooseValue(false); }));
    rows.push_back(
        fontRow("FontStrikethru", FontStrikethruElement, [] { return LooseValue(false); }));
    rows.push_back(
        fontRow("FontCharset", FontCharsetElement, [] { return LooseValue(std::int16_t(204)); }));

    rows.push_back(checkRow("UseTransEffect", &SettingsHolders::CTransEffect, 0));
    rows.push_back(checkRow("PlaySound", &SettingsHolders::CPlaySound, 0));
    rows.push_back(checkRow("AlwaysOnTop", &SettingsHolders::CAlwaysOnTop, 1));
    rows.push_back(checkRow("UseHotKeys", &SettingsHolders::CHotKeys, 1));
    rows.push_back(checkRow("UseRoundedEffect", &SettingsHolders::CRoundedEffect, 1));

    rows.push_back({QStringLiteral("FormTop"), kSectionGeneral,
                    [](SettingsHolders &h) { h.FrmMessage->setTopTwips(kDefaultTopTwips); },
                    [](SettingsHolders &h, const QString &text, const QLocale &locale) {
                        const auto value = parseReal(text, locale);
                        if (value)
                            h.FrmMessage->setTopTwips(*value);
                        return value.has_value();
                    },
                    [](const SettingsHolders &h, const QLocale &) {
                        return formatReal(h.FrmMessage->topTwips());
                    }});
    rows.push_back({QStringLiteral("FormLeft"), kSectionGeneral,
                    [](SettingsHolders &h) {
                        h.FrmMessage->setLeftTwips(defaultMessageLeft(Form::screenWidthTwips(),
                                                                      h.FrmMessage->widthTwips()));
                    },
                    [](SettingsHolders &h, const QString &text, const QLocale &locale) {
                        const auto value = parseReal(text, locale);
                        if (value)
                            h.FrmMessage->setLeftTwips(*value);
                        return value.has_value();
                    },
                    [](const SettingsHolders &h, const QLocale &) {
                        return formatReal(h.FrmMessage->leftTwips());
                    }});
    rows.push_back({QStringLiteral("MessageAlignment"), kSectionGeneral,
                    [](SettingsHolders &h) { h.LMessage->setAlignmentCode(Label::AlignLeftCode); },
                    [](SettingsHolders &h, const QString &text, const QLocale &) {
                        const auto value = parseInt16(text);
                        return value && h.LMessage->setAlignmentCode(*value);
                    },
                    [](const SettingsHolders &h, const QLocale &) {
                        return QString::number(h.LMessage->alignmentCode());
                    }});
    rows.push_back(intRow("FrameColor", &ProgramSettings::FrameColor,
                          [] { return std::int32_t(GetSysColor(COLOR_INFOTEXT)); }));
    rows.push_back(
        intRow("TransparencyLevel", &ProgramSettings::TransparencyLevel, [] { return 192; }));
    rows.push_back({QStringLiteral("ChangeCaptionFont"), kSectionGeneral,
                    [](SettingsHolders &h) { h.program->ChangeCaptionFont = false; },
                    [](SettingsHolders &h, const QString &text, const QLocale &locale) {
                        const auto value = parseBool(text, locale);
                        if (value)
                            h.program->ChangeCaptionFont = *value;
                        return value.has_value();
                    },
                    [](const SettingsHolders &h, const QLocale &) {
                        return formatBool(h.program->ChangeCaptionFont);
                    }});
    return rows;
}

} // namespace

float defaultMessageLeft(double screenWidthTwips, double windowWidthTwips)
{
    constexpr float kRightMarginTwips = 255;
    return float(screenWidthTwips) - (float(windowWidthTwips) + kRightMarginTwips);
}

const std::vector<SettingRow> &settingsRecord()
{
    static const std::vector<SettingRow> rows = buildRecord();
    return rows;
}

} // namespace tockbell
