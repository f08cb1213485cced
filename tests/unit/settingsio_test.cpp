#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/syscolor.h"
#include "platform/storage/settingsstore.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/label.h"
#include "settings/conversions.h"
#include "settings/settingsio.h"
#include "settings/settingsrecord.h"
#include "support/fakes.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;

namespace {

const QString kLoadFailed = QStringLiteral(
    "Возникла ошибка при чтении настроек из реестра!\r\nНеобходимо перезагрузить программу.");

// The value of a key in the store text, empty optional when absent.
std::optional<QString> storedValue(const QByteArray &store, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral("=(.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromUtf8(store));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QByteArray withValue(QByteArray store, const QString &key, const std::optional<QString> &value)
{
    QString text = QString::fromUtf8(store);
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral("=.*\\n"),
                                  QRegularExpression::MultilineOption);
    text.replace(line, value ? key + QLatin1Char('=') + *value + QLatin1Char('\n') : QString());
    return text.toUtf8();
}

TEST(SettingsStore, FirstStartStoresTheDefaultsWarnsAndEnds)
{
    ProgramFixture fx;
    EXPECT_FALSE(fx.program().loadSettings());
    ASSERT_EQ(fx.messageBox.shown.size(), 1u);
    EXPECT_EQ(fx.messageBox.shown[0].text, kLoadFailed);
    EXPECT_EQ(fx.messageBox.shown[0].title, QStringLiteral("Токбелл"));
    EXPECT_EQ(fx.process.ended, 1);

    const QByteArray store = fx.readStore();
    const std::pair<const char *, QString> expected[] = {
        {"CaptionString", QStringLiteral("Текст в заголовке")},
        {"MessageString", QStringLiteral("Текст в сообщении")},
        {"SoundString", QStringLiteral("C:\\Sound.wav")},
        {"MessageIcon", "4"},
        {"MessageTime", "12:00:00"},
        {"FormColor", QString::number(GetSysColor(COLOR_INFOBK))},
        {"MessageColor", QString::number(GetSysColor(COLOR_WINDOW))},
        {"FontColor", QString::number(GetSysColor(COLOR_WINDOWTEXT))},
        {"FontName", "Arial"},
        {"FontSize", "10"},
        {"FontBold", "False"},
        {"FontItalic", "True"},
        {"FontUnderline", "False"},
        {"FontStrikethru", "False"},
        {"FontCharset", "204"},
        {"UseTransEffect", "0"},
        {"PlaySound", "0"},
        {"AlwaysOnTop", "1"},
        {"UseHotKeys", "1"},
        {"UseRoundedEffect", "1"},
        {"FormTop", "255"},
        {"FormLeft", formatReal(defaultMessageLeft(Form::screenWidthTwips(), 4560))},
        {"MessageAlignment", "0"},
        {"FrameColor", QString::number(GetSysColor(COLOR_INFOTEXT))},
        {"TransparencyLevel", "192"},
        {"ChangeCaptionFont", "False"},
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(storedValue(store, key), value) << key;
    EXPECT_TRUE(store.startsWith("[General]\n")) << store.constData();
    EXPECT_TRUE(store.contains("\n[Font]\nFontColor=")) << store.constData();

    // The next start loads them without a word.
    ProgramFixture next;
    next.writeStore(store);
    EXPECT_TRUE(next.program().loadSettings());
    EXPECT_TRUE(next.messageBox.shown.empty());
    EXPECT_EQ(next.readStore(), store) << "a load writes nothing";
}

TEST(SettingsStore, DefaultPositionIsNearTheTopRightCorner)
{
    EXPECT_EQ(defaultMessageLeft(19200, 4560), 14385.0f);
}

QByteArray defaultStore()
{
    ProgramFixture fx;
    fx.program().loadSettings();
    return fx.readStore();
}

TEST(SettingsStore, EachStoredValueLoadsOrSendsTheLoadToItsFailurePath)
{
    const QByteArray defaults = defaultStore();
    struct Case {
        const char *key;
        std::optional<QString> value;
        bool loads;
    } cases[] = {
        {"UseHotKeys", "3", false},
        {"UseHotKeys", "2", true},
        {"UseHotKeys", "-1", false},
        {"MessageAlignment", "5", false},
        {"MessageAlignment", "2", true},
        {"FormColor", "abc", false},
        {"FormColor", "16777215", true},
        {"FormColor", "16777216", false},
        {"FormColor", "-1", false},
        {"MessageIcon", "7", true},
        {"MessageIcon", " -1 ", true},
        {"MessageIcon", "", false},
        {"MessageIcon", std::nullopt, false},
        {"TransparencyLevel", "999", true},
        {"TransparencyLevel", "99999999999", false},
        {"FrameColor", "-5", true},
        {"FormTop", "-5000", true},
        {"FormTop", "-1e30", true},
        {"FormTop", "12.5", true},
        {"FormTop", "", false},
        {"FormLeft", "inf", false},
        {"ChangeCaptionFont", "true", true},
        {"ChangeCaptionFont", "0", true},
        {"ChangeCaptionFont", "maybe", false},
        {"CaptionString", std::nullopt, true},
        {"MessageTime", "9:00", true},
        {"FontBold", "yes", false},
        {"FontItalic", "-1", true},
        {"FontSize", "", false},
        {"FontSize", "0.5", false},
        {"FontSize", "1638", true},
        {"FontSize", "1639", false},
        {"FontName", "", false},
        {"FontName", "Liberation Sans", true},
        {"FontName", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", false},
        {"FontCharset", "0", true},
        {"FontCharset", "256", false},
        {"FontColor", "16777216", false},
        {"FontColor", "red", false},
    };
    for (const Case &c : cases) {
        ProgramFixture fx;
        const QByteArray bytes = withValue(defaults, c.key, c.value);
        fx.writeStore(bytes);
        const bool loaded = fx.program().loadSettings();
        const std::string label =
            std::string(c.key) + "=" + c.value.value_or("<missing>").toStdString();
        EXPECT_EQ(loaded, c.loads) << label;
        EXPECT_EQ(fx.messageBox.shown.size(), c.loads ? 0u : 1u) << label;
        EXPECT_EQ(fx.process.ended, c.loads ? 0 : 1) << label;
        if (!c.loads) {
            EXPECT_EQ(fx.readStore(), defaults) << label << ": the store holds the defaults";
        }
    }
}

TEST(SettingsStore, FailurePathKeepsTheUnreadableFileAsABackup)
{
    const QByteArray defaults = defaultStore();
    for (const QByteArray &bad :
         {withValue(defaults, "UseHotKeys", QStringLiteral("3")), QByteArray("\xff\xfe[General]\n"),
          QByteArray("[General]\nCaptionString=a\0b\n", 28), QByteArray(3 << 20, 'x')}) {
        ProgramFixture fx;
        fx.writeStore(bad);
        EXPECT_FALSE(fx.program().loadSettings());
        EXPECT_EQ(fx.readStore(), defaults);
        const QFileInfo store(fx.storePath());
        const QStringList backups = store.dir().entryList({store.fileName() + ".bad-*"});
        ASSERT_EQ(backups.size(), 1) << backups.join(' ').toStdString();
        QFile backup(store.dir().filePath(backups[0]));
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), bad);
    }
}

TEST(SettingsStore, AStoreThatIsAFolderEndsInTheFailurePath)
{
    ProgramFixture fx;
    QDir().mkpath(fx.storePath());
    EXPECT_FALSE(fx.program().loadSettings());
    EXPECT_EQ(fx.messageBox.shown.size(), 1u);
    EXPECT_TRUE(QFileInfo(fx.storePath()).isDir()) << "nothing the user made is removed";
}

TEST(SettingsStore, LoadFillsTheHoldersAndTheMessageFont)
{
    QByteArray store = defaultStore();
    store = withValue(store, "CaptionString", QStringLiteral("Wake up, now"));
    store = withValue(store, "SoundString", QStringLiteral("C:\\Sound.wav"));
    store = withValue(store, "UseTransEffect", QStringLiteral("2"));
    store = withValue(store, "FormTop", QStringLiteral("-5000"));
    store = withValue(store, "MessageAlignment", QStringLiteral("1"));
    store = withValue(store, "FontName", QStringLiteral("Liberation Serif"));
    store = withValue(store, "FontSize", QStringLiteral("14"));
    store = withValue(store, "FontBold", QStringLiteral("TRUE"));
    store = withValue(store, "FontColor", QStringLiteral("255"));
    ProgramFixture fx;
    fx.writeStore(store);
    ASSERT_TRUE(fx.program().loadSettings());

    const SettingsHolders &h = fx.program().settings().holders;
    EXPECT_EQ(h.LCaptionString->caption(), "Wake up, now");
    EXPECT_EQ(h.LSoundString->caption(), "C:\\Sound.wav");
    EXPECT_EQ(h.CTransEffect->value(), 2);
    EXPECT_EQ(h.FrmMessage->topTwips(), -5000.0f);
    EXPECT_EQ(h.LMessage->alignmentCode(), 1);
    EXPECT_EQ(h.LMessage->font().family(), "Liberation Serif");
    EXPECT_EQ(h.LMessage->font().pointSizeF(), 14.0);
    EXPECT_TRUE(h.LMessage->font().bold());
    EXPECT_TRUE(h.LMessage->font().italic());
    EXPECT_EQ(h.LMessage->foreColor(), 255u);
    EXPECT_EQ(h.LMessage->charset(), 204);
    EXPECT_EQ(h.LMessageCaption->font().family(), "Arial") << "caption font untouched";

    // Stored texts come back as they were, including a greyed check box.
    fx.program().settings().store->read();
    SaveSettings(fx.program().settings());
    EXPECT_EQ(fx.readStore(), store);
}

// configparser, Ansible's ini_file and most INI tutorials write "Key = Value".
TEST(SettingsStore, AStoreWithBlanksAroundTheEqualsSignsLoadsAsMeant)
{
    QByteArray store = defaultStore();
    store = withValue(store, "CaptionString", QStringLiteral("Wake up, now"));
    store = withValue(store, "MessageTime", QStringLiteral("06:04:57"));
    store = withValue(store, "FormTop", QStringLiteral("-5000.5"));
    QString text = QString::fromUtf8(store);
    text.replace(QRegularExpression(QStringLiteral("^([^;\\[=]+)=(.*)$"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("\\1 = \\2"));
    ASSERT_TRUE(text.contains("MessageTime = 06:04:57\n")) << text.toStdString();
    ProgramFixture fx;
    fx.writeStore(text.toUtf8());
    ASSERT_TRUE(fx.program().loadSettings());

    const SettingsHolders &h = fx.program().settings().holders;
    EXPECT_EQ(h.LCaptionString->caption(), "Wake up, now");
    EXPECT_EQ(h.LMessageTime->caption(), "06:04:57");
    EXPECT_EQ(h.FrmMessage->topTwips(), -5000.5f);
}

TEST(SettingsStore, CaptionTakesTheMessageFontOnlyWhenAsked)
{
    QByteArray store = defaultStore();
    store = withValue(store, "FontName", QStringLiteral("Liberation Serif"));
    store = withValue(store, "ChangeCaptionFont", QStringLiteral("True"));
    ProgramFixture fx;
    fx.writeStore(store);
    ASSERT_TRUE(fx.program().loadSettings());
    const SettingsHolders &h = fx.program().settings().holders;
    EXPECT_EQ(h.LMessageCaption->font().family(), "Liberation Serif");

    fx.writeStore(withValue(withValue(store, "ChangeCaptionFont", QStringLiteral("False")),
                            "FontName", QStringLiteral("Liberation Mono")));
    ASSERT_TRUE(fx.program().loadSettings());
    EXPECT_EQ(h.LMessage->font().family(), "Liberation Mono");
    EXPECT_EQ(h.LMessageCaption->font().family(), "Liberation Serif")
        << "the caption keeps the font it had";
}

TEST(SettingsStore, TypedFontValuesAreWrittenInTheirTextForm)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    SettingsContext &settings = fx.program().settings();
    settings.locale = QLocale(QLocale::Russian, QLocale::Russia);
    settings.holders.program->MessageFont[FontSizeElement] = 10.5f;
    settings.holders.program->MessageFont[FontBoldElement] = true;
    SaveSettings(settings);
    EXPECT_EQ(storedValue(fx.readStore(), "FontSize"), "10.5");
    EXPECT_EQ(storedValue(fx.readStore(), "FontBold"), "True");
    ASSERT_TRUE(fx.program().loadSettings()) << "the same locale reads it back";
    EXPECT_EQ(settings.holders.LMessage->font().pointSizeF(), 10.5);
}

// A store saved under one locale loads under any other with the same values: the next start
// may well have another LANG (a login manager, a terminal, cron).
TEST(SettingsStore, WhatOneLocaleSavesEveryOtherLoads)
{
    const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::Russian, QLocale::Russia),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Persian, QLocale::Iran),
    };
    const struct {
        float top;
        float left;
        float size;
    } values[] = {
        {255.0f, 14385.0f, 10.5f}, {-5000.0f, -5000.5f, 9.0f}, {-1e30f, 7000.25f, 1638.0f}};
    for (const QLocale &writer : locales) {
        for (const QLocale &reader : locales) {
            for (const auto &v : values) {
                SCOPED_TRACE(writer.name().toStdString() + " -> " + reader.name().toStdString() +
                             " top " + std::to_string(v.top));
                ProgramFixture fx;
                fx.startWithDefaults();
                SettingsContext &settings = fx.program().settings();
                settings.locale = writer;
                settings.holders.FrmMessage->setTopTwips(v.top);
                settings.holders.FrmMessage->setLeftTwips(v.left);
                settings.holders.program->MessageFont[FontSizeElement] = v.size;
                SaveSettings(settings);
                settings.locale = reader;
                settings.holders.FrmMessage->setTopTwips(0);
                settings.holders.FrmMessage->setLeftTwips(0);
                ASSERT_TRUE(fx.program().loadSettings()) << fx.readStore().toStdString();
                EXPECT_EQ(settings.holders.FrmMessage->topTwips(), v.top);
                EXPECT_EQ(settings.holders.FrmMessage->leftTwips(), v.left);
                EXPECT_EQ(settings.holders.LMessage->font().pointSizeF(), v.size);
            }
        }
    }
}

} // namespace
