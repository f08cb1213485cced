#include "dialogs/frmabout.h"
#include "dialogs/frminput.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/syscolor.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/commondialog.h"
#include "platform/widgets/fontcolordialog.h"
#include "platform/widgets/label.h"
#include "platform/widgets/twips.h"
#include "support/fakes.h"
#include "support/qtrussian.h"
#include "support/whileshown.h"
#include "support/windowflags.h"
#include "tray/frmtray.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace tockbell;
using tockbell::test::ProgramFixture;
using tockbell::test::WhileShown;

namespace {

using tockbell::test::typeText;

using Store = std::map<QString, QString>;

// The store file as "Section/Key" -> value.
Store parseStore(const QByteArray &bytes)
{
    Store store;
    QString section;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
        } else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            store[section + QLatin1Char('/') + line.left(eq)] = line.mid(eq + 1);
        }
    }
    return store;
}

struct SettingsFixture {
    ProgramFixture fx;
    SettingsFixture() { fx.startWithDefaults(); }
    FrmSettings &dlg() { return fx.program().settingsForm(); }
    MessageFontRecord &font() { return fx.program().programSettings().MessageFont; }
    Store store() const { return parseStore(fx.readStore()); }
    void open() { fx.program().tray().MnuOpenSettings_Click(); }
    void removeStore() { QFile::remove(fx.storePath()); }
};

TEST(FrmSettings, OpeningShowsTheStoredValuesWithTheFocusOnOk)
{
    SettingsFixture f;
    f.dlg().LFontName->setCaption(QStringLiteral("#"));
    f.open();
    FrmSettings &dlg = f.dlg();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(f.fx.program().tray().isLoaded());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Параметры токбелла"));
    const Store stored = f.store();
    EXPECT_EQ(dlg.LCaptionString->caption(), stored.at(QStringLiteral("General/CaptionString")));
    EXPECT_EQ(dlg.LMessageString->caption(), stored.at(QStringLiteral("General/MessageString")));
    EXPECT_EQ(dlg.LSoundString->caption(), stored.at(QStringLiteral("General/SoundString")));
    EXPECT_EQ(dlg.LMessageTime->caption(), stored.at(QStringLiteral("General/MessageTime")));
    EXPECT_EQ(dlg.LFontName->caption(), stored.at(QStringLiteral("Font/FontName")));
    EXPECT_EQ(dlg.LAbout->foreColor(), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(dlg.focusWidget(), dlg.CmdOK);
    EXPECT_TRUE(dlg.CmdOK->isDefault());
}

TEST(FrmSettings, OkSavesAllSettingsAndReturnsToTheTray)
{
    SettingsFixture f;
    f.open();
    f.dlg().LCaptionString->setCaption(QStringLiteral("Обед"));
    f.dlg().CPlaySound->setValue(1);
    f.removeStore();
    f.dlg().CmdOK->click();
    const Store stored = f.store();
    EXPECT_EQ(stored.size(), 26u);
    EXPECT_EQ(stored.at(QStringLiteral("General/CaptionString")), QStringLiteral("Обед"));
    EXPECT_EQ(stored.at(QStringLiteral("General/PlaySound")), QStringLiteral("1"));
    EXPECT_FALSE(f.dlg().isVisible());
    EXPECT_TRUE(f.fx.program().tray().isLoaded());
}

TEST(FrmSettings, CancelEscAndTheCloseBoxSaveNothingAndLeaveTheEditsInForce)
{
    const std::pair<const char *, std::function<void(FrmSettings &)>> closes[] = {
        {"Cancel", [](FrmSettings &d) { d.CmdCancel->click(); }},
        {"Esc", [](FrmSettings &d) { QTest::keyClick(d.CmdOK, Qt::Key_Escape); }},
        {"close box", [](FrmSettings &d) { d.close(); }},
    };
    for (const auto &[name, close] : closes) {
        SettingsFixture f;
        f.open();
        const QByteArray before = f.fx.readStore();
        f.dlg().LMessageTime->setCaption(QStringLiteral("07:30:00"));
        close(f.dlg());
        EXPECT_EQ(f.fx.readStore(), before) << name;
        EXPECT_FALSE(f.dlg().isVisible()) << name;
        EXPECT_TRUE(f.dlg().isLoaded()) << name;
        ASSERT_TRUE(f.fx.program().tray().isLoaded()) << name;
        EXPECT_EQ(f.fx.program().tray().tooltipText(),
                  QStringLiteral("Токбелл (назначено на 07:30:00)"))
            << name;

        // The next opening reads the store again, the font name included.
        f.font()[FontNameElement] = LooseValue(QStringLiteral("Courier"));
        f.dlg().LFontName->setCaption(QStringLiteral("Courier"));
        f.open();
        EXPECT_EQ(f.dlg().LMessageTime->caption(), QStringLiteral("12:00:00")) << name;
        EXPECT_EQ(f.dlg().LFontName->caption(), QStringLiteral("Arial")) << name;
    }
}

TEST(FrmSettings, EnterIsOkWhereverTheFocusIs)
{
    const std::pair<const char *, std::function<QWidget *(FrmSettings &)>> focused[] = {
        {"OK", [](FrmSettings &d) { return d.CmdOK; }},
        {"Cancel", [](FrmSettings &d) { return d.CmdCancel; }},
        {"Show", [](FrmSettings &d) { return d.CmdTest; }},
        {"font editor", [](FrmSettings &d) { return d.CmdBrowseFont; }},
        {"check box", [](FrmSettings &d) { return d.CHotKeys; }},
    };
    for (const auto &[name, widget] : focused) {
        SettingsFixture f;
        f.open();
        f.dlg().LMessageString->setCaption(QStringLiteral("Пора"));
        QWidget *w = widget(f.dlg());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_FALSE(f.dlg().isVisible()) << name;
        EXPECT_EQ(f.store()[QStringLiteral("General/MessageString")], QStringLiteral("Пора"))
            << name;
        EXPECT_FALSE(f.fx.program().messageForm().isVisible()) << name;
    }
}

TEST(FrmSettings, ShowSavesFirstThenShowsTheNotificationAlone)
{
    SettingsFixture f;
    f.open();
    f.dlg().LCaptionString->setCaption(QStringLiteral("Звонок"));
    f.removeStore();
    f.dlg().CmdTest->click();
    const Store stored = f.store();
    EXPECT_EQ(stored.size(), 26u);
    EXPECT_EQ(stored.at(QStringLiteral("General/CaptionString")), QStringLiteral("Звонок"));
    EXPECT_TRUE(f.fx.program().messageForm().isVisible());
    EXPECT_FALSE(f.dlg().isVisible());
    EXPECT_FALSE(f.fx.program().tray().isLoaded());
}

TEST(FrmSettings, AlwaysOnTopTakesEffectOnTheDialogAtOnce)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    const QByteArray before = f.fx.readStore();
    const bool initially = dlg.CAlwaysOnTop->value() == 1;
    EXPECT_EQ(test::isTopMost(&dlg), initially);
    QTest::mouseClick(dlg.CAlwaysOnTop, Qt::LeftButton);
    EXPECT_EQ(test::isTopMost(&dlg), !initially);
    QTest::mouseClick(dlg.CAlwaysOnTop, Qt::LeftButton);
    EXPECT_EQ(test::isTopMost(&dlg), initially);
    dlg.CAlwaysOnTop->setValue(2);
    EXPECT_EQ(test::isTopMost(&dlg), initially) << "a greyed box changes nothing";
    EXPECT_EQ(f.fx.readStore(), before);
}

struct TextEditor {
    const char *name;
    QPushButton *FrmSettings::*button;
    Label *FrmSettings::*holder;
    const char *title;
    const char *prompt;
    int maxLength;
};

const TextEditor kTextEditors[] = {
    {"caption", &FrmSettings::CmdEnterCaptionString, &FrmSettings::LCaptionString,
     "Текст заголовка", "Введите текст заголовка сообщения:", 40},
    {"message", &FrmSettings::CmdEnterMessageString, &FrmSettings::LMessageString,
     "Текст сообщения", "Введите текст сообщения:", 255},
    {"time", &FrmSettings::CmdEnterMessageTime, &FrmSettings::LMessageTime, "Время показа",
     "Введите время показа сообщения:", 8},
};

TEST(FrmSettings, TextEditorsAskThroughTheInputDialogAndTakeAtMostTheMaximum)
{
    for (const TextEditor &e : kTextEditors) {
        SettingsFixture f;
        f.open();
        FrmSettings &dlg = f.dlg();
        const QByteArray before = f.fx.readStore();
        (dlg.*e.holder)->setCaption(QStringLiteral("было"));
        WhileShown<FrmInput> answer([&](FrmInput &input) {
            EXPECT_EQ(input.parentWidget(), &dlg) << e.name;
            EXPECT_EQ(input.windowTitle(), QString::fromUtf8(e.title)) << e.name;
            EXPECT_EQ(input.LTask->caption(), QString::fromUtf8(e.prompt)) << e.name;
            EXPECT_EQ(input.TString->text(), QStringLiteral("было")) << e.name;
            EXPECT_EQ(input.TString->selectedText(), QStringLiteral("было")) << e.name;
            QTest::keyClicks(input.TString, QString(300, QLatin1Char('9')));
            QTest::keyClick(input.TString, Qt::Key_Return);
        });
        (dlg.*e.button)->click();
        EXPECT_EQ(answer.runs, 1) << e.name;
        EXPECT_EQ((dlg.*e.holder)->caption(), QString(e.maxLength, QLatin1Char('9'))) << e.name;
        EXPECT_TRUE(dlg.isVisible()) << e.name;
        EXPECT_EQ(f.fx.readStore(), before) << e.name << ": editors write nothing";
    }
}

TEST(FrmSettings, TextEditorsKeepTheValueOnCancelAndTakeEmptyOrUncheckedText)
{
    struct Answer {
        const char *name;
        std::function<void(FrmInput &)> act;
        QString expected;
    };
    const Answer answers[] = {
        {"Esc",
         [](FrmInput &i) {
             typeText(i.TString, QStringLiteral("zz"));
             QTest::keyClick(i.TString, Qt::Key_Escape);
         },
         QStringLiteral("было")},
        {"Cancel",
         [](FrmInput &i) {
             typeText(i.TString, QStringLiteral("zz"));
             i.CmdCancel->click();
         },
         QStringLiteral("было")},
        {"emptied, OK",
         [](FrmInput &i) {
             QTest::keyClick(i.TString, Qt::Key_Delete);
             i.CmdOK->click();
         },
         QString()},
        {"close box",
         [](FrmInput &i) {
             typeText(i.TString, QStringLiteral("9:5"));
             i.close();
         },
         QStringLiteral("9:5")},
    };
    for (const TextEditor &e : kTextEditors) {
        for (const Answer &a : answers) {
            SettingsFixture f;
            f.open();
            (f.dlg().*e.holder)->setCaption(QStringLiteral("было"));
            WhileShown<FrmInput> answer(a.act);
            (f.dlg().*e.button)->click();
            EXPECT_EQ(answer.runs, 1);
            EXPECT_EQ((f.dlg().*e.holder)->caption(), a.expected) << e.name << ", " << a.name;
        }
    }
}

TEST(FrmSettings, TheInputDialogIsMadeOnceAndFollowsTheOnTopBox)
{
    SettingsFixture f;
    f.open();
    EXPECT_EQ(f.dlg().frmInputIfCreated(), nullptr);
    for (int onTop : {1, 0}) {
        f.dlg().CAlwaysOnTop->setValue(onTop);
        bool topMost = !onTop;
        WhileShown<FrmInput> look([&](FrmInput &input) {
            input.activateWindow();
            QApplication::processEvents();
            topMost = test::isTopMost(&input);
            input.close();
        });
        f.dlg().CmdEnterCaptionString->click();
        EXPECT_EQ(topMost, onTop == 1);
        // As on a desktop, the owner is the active window again once the box has closed.
        f.dlg().activateWindow();
        QApplication::processEvents();
    }
    EXPECT_EQ(f.dlg().frmInputIfCreated(), &f.dlg().frmInput());
}

TEST(FrmSettings, ColourEditorsStartFromTheBoxAndKeepItOnCancel)
{
    const std::pair<QPushButton * FrmSettings::*, ColorBox * FrmSettings::*> editors[] = {
        {&FrmSettings::CmdBrowseFormColor, &FrmSettings::PFormColor},
        {&FrmSettings::CmdBrowseMessageColor, &FrmSettings::PMessageColor},
    };
    for (const auto &[button, box] : editors) {
        SettingsFixture f;
        f.open();
        FrmSettings &dlg = f.dlg();
        const QByteArray before = f.fx.readStore();
        (dlg.*box)->setBackColor(0x00102030);
        QColor started;
        dlg.CDlg->setDriver([&](QDialog &dialog) {
            auto &colors = static_cast<QColorDialog &>(dialog);
            started = colors.currentColor();
            colors.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
            return int(QDialog::Rejected);
        });
        (dlg.*button)->click();
        EXPECT_EQ(started, toQColor(0x00102030));
        EXPECT_EQ((dlg.*box)->backColor(), 0x00102030u);

        dlg.CDlg->setDriver([&](QDialog &dialog) {
            static_cast<QColorDialog &>(dialog).setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
            return int(QDialog::Accepted);
        });
        (dlg.*button)->click();
        EXPECT_EQ((dlg.*box)->backColor(), 0x00CCBBAAu);
        EXPECT_EQ(f.fx.readStore(), before);
    }
}

TEST(FrmSettings, FontEditorTakesTheChosenFontAsTypedValuesAndLeavesTheCharset)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    const LooseValue charset = f.font()[FontCharsetElement];
    QFont given;
    dlg.CDlg->setDriver([&](QDialog &dialog) {
        auto &fonts = static_cast<FontColorDialog &>(dialog);
        given = fonts.currentFont();
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(14);
        font.setBold(true);
        font.setItalic(false);
        font.setStrikeOut(true);
        fonts.setCurrentFont(font);
        return int(QDialog::Accepted);
    });
    dlg.CmdBrowseFont->click();

    EXPECT_EQ(given.family(), QFontInfo(QFont(QStringLiteral("Arial"))).family());
    EXPECT_DOUBLE_EQ(given.pointSizeF(), 10.0);
    EXPECT_TRUE(given.italic());

    const MessageFontRecord &font = f.font();
    // LooseValue equality includes the held type: int32, text, float, then truth values.
    EXPECT_EQ(font[FontColorElement], LooseValue(std::int32_t(0)));
    EXPECT_EQ(font[FontNameElement], LooseValue(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(font[FontSizeElement], LooseValue(14.0f));
    EXPECT_EQ(font[FontBoldElement], LooseValue(true));
    EXPECT_EQ(font[FontItalicElement], LooseValue(false));
    EXPECT_EQ(font[FontUnderlineElement], LooseValue(false));
    EXPECT_EQ(font[FontStrikethruElement], LooseValue(true));
    EXPECT_EQ(font[FontCharsetElement], charset);
    EXPECT_EQ(dlg.LFontName->caption(), QStringLiteral("DejaVu Serif"));

    dlg.CmdOK->click();
    const Store stored = f.store();
    EXPECT_EQ(stored.at(QStringLiteral("Font/FontName")), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(stored.at(QStringLiteral("Font/FontSize")), QStringLiteral("14"));
    EXPECT_EQ(stored.at(QStringLiteral("Font/FontBold")), QStringLiteral("True"));
    EXPECT_EQ(stored.at(QStringLiteral("Font/FontStrikethru")), QStringLiteral("True"));
    EXPECT_EQ(stored.at(QStringLiteral("Font/FontCharset")), QStringLiteral("204"));
}

// Pixels of the notification's message text drawn in about this colour.
int textPixelsIn(FrmMessage &message, QColor colour)
{
    const QImage shot = message.LMessage->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                48)
                ++n;
        }
    return n;
}

TEST(FrmSettings, TheFontColourChosenInTheFontEditorIsStoredAndDrawsTheMessage)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    dlg.LMessageString->setCaption(QStringLiteral("ШШШШ ЖЖЖЖ ШШШШ"));
    QString offered;
    dlg.CDlg->setDriver([&](QDialog &dialog) {
        QComboBox *colours = static_cast<FontColorDialog &>(dialog).colorChooser();
        offered = colours->currentText();
        colours->setCurrentIndex(colours->findText(QStringLiteral("Красный")));
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("&ОК"))
                button->click();
        return dialog.result();
    });
    dlg.CmdBrowseFont->click();
    EXPECT_EQ(offered, QStringLiteral("Чёрный"));
    EXPECT_EQ(f.font()[FontColorElement], LooseValue(std::int32_t(0x000000FF)));

    // Show saves the settings and draws the notification from what it saved.
    dlg.CmdTest->click();
    EXPECT_EQ(f.store().at(QStringLiteral("Font/FontColor")), QStringLiteral("255"));
    FrmMessage &message = f.fx.program().messageForm();
    ASSERT_TRUE(message.isVisible());
    EXPECT_GT(textPixelsIn(message, Qt::red), 20);
    EXPECT_EQ(textPixelsIn(message, Qt::black), 0);
}

// The store with these values in place of the ones of the same keys.
QByteArray withValues(QByteArray bytes, const Store &values)
{
    for (const auto &[key, value] : values) {
        const QString name = key.section(QLatin1Char('/'), 1);
        const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(name));
        bytes = QString::fromUtf8(bytes).replace(line, name + QLatin1Char('=') + value).toUtf8();
    }
    return bytes;
}

TEST(FrmSettings, FontEditorAcceptedUnchangedKeepsEveryFontKeyAsStored)
{
    tockbell::test::QtSpeaksRussian russian;
    ASSERT_TRUE(russian.loaded()) << "Qt's Russian texts (qt6-translations-l10n) are missing";
    struct Style {
        const char *bold, *italic;
    } styles[] = {{"False", "False"}, {"False", "True"}, {"True", "False"}, {"True", "True"}};
    // Arial is drawn with Liberation Sans here; the DejaVu families list their styles with
    // others first ("Condensed Italic", "Oblique") and name their regular style "Book".
    for (const char *family : {"Arial", "Liberation Sans", "DejaVu Serif", "DejaVu Sans"}) {
        for (const Style &style : styles) {
            for (const char *size : {"10", "10.5"}) {
                const Store font = {
                    {QStringLiteral("Font/FontColor"), QStringLiteral("255")},
                    {QStringLiteral("Font/FontName"), QString::fromUtf8(family)},
                    {QStringLiteral("Font/FontSize"), QString::fromUtf8(size)},
                    {QStringLiteral("Font/FontBold"), QString::fromUtf8(style.bold)},
                    {QStringLiteral("Font/FontItalic"), QString::fromUtf8(style.italic)},
                    {QStringLiteral("Font/FontUnderline"), QStringLiteral("True")},
                    {QStringLiteral("Font/FontStrikethru"), QStringLiteral("False")},
                    {QStringLiteral("Font/FontCharset"), QStringLiteral("204")},
                };
                const std::string name = std::string(family) + " bold " + style.bold + " italic " +
                                         style.italic + " size " + size;
                SettingsFixture f;
                f.fx.writeStore(withValues(f.fx.readStore(), font));
                f.open();
                QString shownSize;
                f.dlg().CDlg->setDriver([&](QDialog &dialog) {
                    auto &fonts = static_cast<FontColorDialog &>(dialog);
                    dialog.show();
                    for (QLineEdit *edit : fonts.fontChooser()->findChildren<QLineEdit *>())
                        if (edit->isVisibleTo(&dialog) && edit->text().startsWith(u'1'))
                            shownSize = edit->text();
                    // Enter in the family list, where the dialog opens, accepts it.
                    QTest::keyClick(fonts.fontChooser()->findChild<QListView *>(), Qt::Key_Return);
                    return dialog.result();
                });
                f.dlg().CmdBrowseFont->click();
                EXPECT_EQ(shownSize, QString::fromUtf8(size)) << name;
                EXPECT_EQ(f.dlg().LFontName->caption(), QString::fromUtf8(family)) << name;
                f.dlg().CmdOK->click();
                const Store stored = f.store();
                for (const auto &[key, value] : font)
                    EXPECT_EQ(stored.at(key), value) << name << " " << key.toStdString();
            }
        }
    }
}

TEST(FrmSettings, FontEditorCancelKeepsTheFontSettings)
{
    SettingsFixture f;
    f.font()[FontNameElement] = LooseValue(QStringLiteral("DejaVu Sans"));
    f.dlg().InitSettingsForm();
    QStringList before;
    for (const LooseValue &v : f.font())
        before << v.toText();
    f.dlg().CDlg->setDriver([](QDialog &dialog) {
        static_cast<FontColorDialog &>(dialog).setCurrentFont(
            QFont(QStringLiteral("DejaVu Serif")));
        return int(QDialog::Rejected);
    });
    f.dlg().CmdBrowseFont->click();
    QStringList after;
    for (const LooseValue &v : f.font())
        after << v.toText();
    EXPECT_EQ(after, before);
    EXPECT_EQ(f.dlg().LFontName->caption(), QStringLiteral("DejaVu Sans"));
}

TEST(FrmSettings, FontEditorEndsSilentlyBeforeTheDialogOnAValueThatDoesNotConvert)
{
    const std::pair<MessageFontElement, const char *> spoilt[] = {
        {FontColorElement, "red"},    {FontSizeElement, "large"},
        {FontBoldElement, "perhaps"}, {FontItalicElement, ""},
        {FontUnderlineElement, "2x"}, {FontStrikethruElement, "yes please"},
    };
    for (const auto &[element, text] : spoilt) {
        SettingsFixture f;
        f.open();
        f.font()[element] = LooseValue(QString::fromUtf8(text));
        const MessageFontRecord before = f.font();
        int shown = 0;
        f.dlg().CDlg->setDriver([&](QDialog &) {
            ++shown;
            return int(QDialog::Accepted);
        });
        f.dlg().CmdBrowseFont->click();
        EXPECT_EQ(shown, 0) << text;
        EXPECT_EQ(f.font(), before) << text;
        EXPECT_EQ(f.dlg().LFontName->caption(), QStringLiteral("Arial")) << text;
        EXPECT_TRUE(f.fx.messageBox.shown.empty()) << text;
    }
}

TEST(FrmSettings, SoundEditorTakesTheFullPathOfAnExistingWaveFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("звонок.wav"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char *name;
        QString chosen;
        int result;
        QString expected;
    } cases[] = {
        {"chosen", existing, QDialog::Accepted, existing},
        {"cancelled", existing, QDialog::Rejected, QStringLiteral("было")},
        {"missing file", dir.filePath(QStringLiteral("нет.wav")), QDialog::Accepted,
         QStringLiteral("было")},
    };
    for (const Case &c : cases) {
        SettingsFixture f;
        f.open();
        FrmSettings &dlg = f.dlg();
        dlg.LSoundString->setCaption(QStringLiteral("было"));
        dlg.CDlg->setDriver([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            EXPECT_EQ(files.windowTitle(), QStringLiteral("Открытие звукового файла"));
            QStringList shown;
            auto *types = files.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i)
                shown << types->itemText(i);
            EXPECT_EQ(shown, QStringList({QStringLiteral("Windows Audio (*.wav)"),
                                          QStringLiteral("Все файлы (*.*)")}));
            EXPECT_EQ(files.selectedNameFilter(), QStringLiteral("Windows Audio (*.wav)"));
            files.setDirectory(dir.path());
            files.selectFile(c.chosen);
            return c.result;
        });
        dlg.CmdBrowseSoundString->click();
        EXPECT_EQ(dlg.LSoundString->caption(), c.expected) << c.name;
    }
}

TEST(FrmSettings, TheAboutLinkChangesColourWhileHeldAndOpensTheBoxOverTheDialog)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    const RgbValue window = GetSysColor(COLOR_WINDOW);
    const RgbValue highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(dlg.LAbout, button, {}, QPoint(3, 3));
        EXPECT_EQ(dlg.LAbout->foreColor(), window);
        QTest::mouseRelease(dlg.LAbout, button, {}, QPoint(3, 3));
        EXPECT_EQ(dlg.LAbout->foreColor(), highlight);
    }
    EXPECT_EQ(dlg.frmAboutIfCreated(), nullptr) << "only a left click opens the box";

    QTest::mousePress(dlg.LAbout, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(dlg.LAbout->foreColor(), window);
    RgbValue colourWhileOpen = 0;
    WhileShown<FrmAbout> about([&](FrmAbout &box) {
        EXPECT_EQ(box.parentWidget(), &dlg);
        EXPECT_TRUE(box.isModal());
        colourWhileOpen = dlg.LAbout->foreColor();
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    QTest::mouseRelease(dlg.LAbout, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(about.runs, 1);
    EXPECT_EQ(colourWhileOpen, highlight);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.frmAboutIfCreated()->isVisible());
}

TEST(FrmSettings, ExitUnloadsTheModalWindowsAndStillHidesTheDialog)
{
    SettingsFixture f;
    f.open();
    WhileShown<FrmInput> quit([&](FrmInput &) { f.fx.program().ExitProgram(); });
    f.dlg().CmdEnterCaptionString->click();
    EXPECT_EQ(quit.runs, 1);
    EXPECT_FALSE(f.dlg().frmInput().isVisible());
    EXPECT_FALSE(f.dlg().isVisible());
    EXPECT_TRUE(f.dlg().isLoaded());
    EXPECT_EQ(f.fx.process.ended, 1);
}

TEST(FrmSettings, LayoutFollowsTheDrawnTwipsAndCutsNoCaption)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    EXPECT_EQ(dlg.size(), QSize(440, 456));
    EXPECT_EQ(dlg.FMessage->geometry(), QRect(16, 16, 409, 281));
    EXPECT_EQ(dlg.FProgram->geometry(), QRect(16, 304, 409, 97));
    EXPECT_EQ(dlg.FMessage->title(), QStringLiteral("Сообщение"));
    EXPECT_EQ(dlg.FProgram->title(), QStringLiteral("Программа"));

    const QList<QPushButton *> editors = {dlg.CmdEnterCaptionString, dlg.CmdEnterMessageString,
                                          dlg.CmdBrowseFormColor,    dlg.CmdBrowseMessageColor,
                                          dlg.CmdBrowseFont,         dlg.CmdBrowseSoundString,
                                          dlg.CmdEnterMessageTime};
    for (int i = 0; i < editors.size(); ++i) {
        const QRect r(editors[i]->mapTo(&dlg, QPoint(0, 0)), editors[i]->size());
        EXPECT_EQ(r, QRect(368, 16 + 24 + 24 * i, 41, 17)) << i;
        EXPECT_EQ(editors[i]->text(), QStringLiteral("..."));
    }
    EXPECT_EQ(dlg.CmdTest->geometry(), QRect(16, 424, 81, 25));
    EXPECT_EQ(dlg.CmdOK->geometry(), QRect(256, 424, 81, 25));
    EXPECT_EQ(dlg.CmdCancel->geometry(), QRect(344, 424, 81, 25));
    EXPECT_EQ(dlg.CAlwaysOnTop->mapTo(&dlg, QPoint(0, 0)), QPoint(32, 328));
    EXPECT_EQ(dlg.LAbout->mapTo(&dlg, QPoint(0, 0)), QPoint(32, 376));

    // Every caption fits its box, and no caption runs into the value beside it.
    for (Label *label : dlg.findChildren<Label *>()) {
        if (label->text() == QStringLiteral("#") || label->parentWidget() != dlg.FMessage)
            continue;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
    }
    for (Label *value : {dlg.LCaptionString, dlg.LMessageString, dlg.LFontName, dlg.LSoundString,
                         dlg.LMessageTime})
        EXPECT_LE(value->geometry().right(), dlg.CmdBrowseFont->x()) << "value overlaps button";
    for (QWidget *box : dlg.findChildren<QCheckBox *>())
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
}

// Measuring text loads the font database, which would delay the tray icon: the hidden dialog
// waits for its first showing to measure, title and polish itself, however it is first shown.
TEST(FrmSettings, IsMeasuredAndPolishedOnlyAtItsFirstShowingAndThenComplete)
{
    const std::pair<const char *, std::function<void(SettingsFixture &)>> firstShowings[] = {
        {"open", [](SettingsFixture &f) { f.open(); }},
        // Exit shows the dialog as it is, without reading the settings or preparing it.
        {"exit", [](SettingsFixture &f) { f.fx.program().tray().MnuExit_Click(); }},
    };
    for (const auto &[name, show] : firstShowings) {
        SettingsFixture f;
        FrmSettings &dlg = f.dlg();
        dlg.LMessageTime->setCaption(QStringLiteral("07:30:00"));
        QApplication::processEvents();
        EXPECT_FALSE(dlg.testAttribute(Qt::WA_WState_Polished)) << name;
        EXPECT_FALSE(dlg.LAbout->testAttribute(Qt::WA_WState_Polished)) << name;
        EXPECT_EQ(dlg.FMessage->title(), QString()) << name;

        show(f);
        ASSERT_TRUE(dlg.testAttribute(Qt::WA_WState_Polished)) << name;
        EXPECT_EQ(dlg.FMessage->title(), QStringLiteral("Сообщение")) << name;
        EXPECT_EQ(dlg.FProgram->title(), QStringLiteral("Программа")) << name;
        for (Label *caption : dlg.FMessage->findChildren<Label *>()) {
            if (!caption->text().endsWith(QLatin1Char(':')))
                continue;
            EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
                << name << " " << caption->text().toStdString();
            EXPECT_GE(dlg.LMessageTime->x(), caption->x() + caption->width()) << name;
        }
        EXPECT_EQ(dlg.LAbout->focusPolicy(), Qt::StrongFocus) << name;
        EXPECT_EQ(dlg.CHotKeys->nextInFocusChain(), dlg.LAbout) << name;
        // Nothing a holder held was touched by the preparation.
        EXPECT_EQ(dlg.LMessageTime->caption(), name == std::string("open")
                                                   ? QStringLiteral("12:00:00")
                                                   : QStringLiteral("07:30:00"));
    }
}

// The holder and the store keep a message of any length whole; the dialog lays out only what
// its row can show of it.
TEST(FrmSettings, AMessageOfTenMegabytesIsKeptWholeAndLaidOutOnlyAsFarAsItsRowReaches)
{
    QString message;
    message.reserve(10 << 20);
    while (message.size() < (10 << 20))
        message += QStringLiteral("Пора обедать, ");
    message += QStringLiteral("конец");
    SettingsFixture f;
    f.open();
    f.dlg().LMessageString->setCaption(message);
    f.dlg().CmdOK->click();
    EXPECT_TRUE(f.store().at(QStringLiteral("General/MessageString")) == message);

    f.open();
    Label *holder = f.dlg().LMessageString;
    EXPECT_TRUE(holder->caption() == message);
    f.dlg().grab();
    EXPECT_LT(holder->text().size(), 1000);
    EXPECT_TRUE(message.startsWith(holder->text()));
    // What is saved again is still the whole message.
    f.removeStore();
    f.dlg().CmdOK->click();
    EXPECT_TRUE(f.store().at(QStringLiteral("General/MessageString")) == message);
}

TEST(FrmSettings, FocusOrderRunsFromTheButtonsThroughTheEditorsToTheCheckBoxes)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    const QList<QWidget *> expected = {dlg.CmdOK,
                                       dlg.CmdCancel,
                                       dlg.CmdTest,
                                       dlg.CmdEnterCaptionString,
                                       dlg.CmdEnterMessageString,
                                       dlg.CmdBrowseFormColor,
                                       dlg.CmdBrowseMessageColor,
                                       dlg.CmdBrowseFont,
                                       dlg.CmdBrowseSoundString,
                                       dlg.CmdEnterMessageTime,
                                       dlg.CPlaySound,
                                       dlg.CTransEffect,
                                       dlg.CRoundedEffect,
                                       dlg.CAlwaysOnTop,
                                       dlg.CHotKeys,
                                       dlg.LAbout};
    QList<QWidget *> seen;
    QWidget *w = dlg.CmdOK;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            seen << w;
        w = w->nextInFocusChain();
    } while (w != dlg.CmdOK);
    EXPECT_EQ(seen, expected);
}

TEST(FrmSettings, ItsModalWindowsAreCentredOverItWhereverItIs)
{
    SettingsFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    for (const QPoint place : {QPoint(37, 41), QPoint(300, 120)}) {
        dlg.windowHandle()->setFramePosition(place);
        QApplication::processEvents();
        QPoint input, about;
        WhileShown<FrmInput> lookInput([&](FrmInput &w) {
            input = w.frameGeometry().center();
            w.close();
        });
        dlg.CmdEnterCaptionString->click();
        WhileShown<FrmAbout> lookAbout([&](FrmAbout &w) {
            about = w.frameGeometry().center();
            w.close();
        });
        dlg.LAbout_Click();
        const QPoint owner = dlg.frameGeometry().center();
        EXPECT_LE((input - owner).manhattanLength(), 2) << place.x();
        EXPECT_LE((about - owner).manhattanLength(), 2) << place.x();
    }
}

TEST(FrmSettings, IsCentredOnTheFirstShowingAndThenKeepsItsPlace)
{
    SettingsFixture f;
    f.open();
    const QRect screen = f.dlg().screen()->availableGeometry();
    const QPoint first = f.dlg().frameGeometry().center();
    EXPECT_LE((first - screen.center()).manhattanLength(), 2);
    // Moved by the window system, as a user's drag does, not by the program.
    f.dlg().windowHandle()->setFramePosition(QPoint(37, 41));
    QApplication::processEvents();
    ASSERT_EQ(f.dlg().frameGeometry().topLeft(), QPoint(37, 41));
    f.dlg().CmdCancel->click();
    f.open();
    EXPECT_EQ(f.dlg().frameGeometry().topLeft(), QPoint(37, 41));
}

} // namespace
