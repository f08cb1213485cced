#include "platform/widgets/commondialog.h"
#include "platform/widgets/fontcolordialog.h"
#include "support/qtrussian.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tockbell;

namespace {

TEST(CommonDialog, FilterTextBecomesQtNameFiltersWithTheDescriptionsKept)
{
    struct Case {
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"Windows Audio|*.wav|Все файлы|*.*",
         {QStringLiteral("Windows Audio (*.wav)"), QStringLiteral("Все файлы (*.*)")}},
        {"Sounds|*.wav;*.wave", {QStringLiteral("Sounds (*.wav *.wave)")}},
        {"Only a description", {}},
        {"A|*.a|Dangling", {QStringLiteral("A (*.a)")}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommonDialog::qtNameFilters(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(CommonDialog, ColourDialogStartsFromTheGivenColourOnlyWithRgbInit)
{
    for (std::uint32_t flags : {0x3u, 0x1u, 0x0u}) {
        CommonDialog dlg;
        dlg.Flags = flags;
        dlg.Color = 0x00336699;
        QColor started;
        dlg.setDriver([&](QDialog &dialog) {
            started = static_cast<QColorDialog &>(dialog).currentColor();
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(dlg.ShowColor());
        EXPECT_EQ(started == toQColor(0x00336699), (flags & CommonDialog::CC_RGBINIT) != 0)
            << flags;
        EXPECT_EQ(dlg.Color, 0x00336699u) << "a cancel keeps the colour given";
    }
}

TEST(CommonDialog, AcceptedColourComesBackInStoreForm)
{
    CommonDialog dlg;
    dlg.Flags = 3;
    dlg.Color = 0x00FFFFFF;
    dlg.setDriver([](QDialog &dialog) {
        static_cast<QColorDialog &>(dialog).setCurrentColor(QColor(0x11, 0x22, 0x33));
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(dlg.ShowColor());
    EXPECT_EQ(dlg.Color, 0x00332211u);
}

struct FontFixture {
    CommonDialog dlg;
    FontFixture()
    {
        dlg.Color = 0x000000FF;
        dlg.FontName = QStringLiteral("DejaVu Sans");
        dlg.FontSize = 12.0f;
        dlg.FontBold = false;
        dlg.FontItalic = true;
        dlg.FontUnderline = true;
        dlg.FontStrikethru = false;
        dlg.Flags = 0x103;
    }
};

TEST(CommonDialog, FontDialogIsGivenTheFontAndCancelKeepsEveryValue)
{
    FontFixture f;
    QFont given;
    f.dlg.setDriver([&](QDialog &dialog) {
        given = static_cast<FontColorDialog &>(dialog).currentFont();
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(f.dlg.ShowFont());
    EXPECT_EQ(given.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(given.pointSizeF(), 12.0);
    EXPECT_FALSE(given.bold());
    EXPECT_TRUE(given.italic());
    EXPECT_TRUE(given.underline());
    EXPECT_FALSE(given.strikeOut());
    EXPECT_EQ(f.dlg.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_FLOAT_EQ(f.dlg.FontSize, 12.0f);
    EXPECT_TRUE(f.dlg.FontItalic);
    EXPECT_TRUE(f.dlg.FontUnderline);
    EXPECT_EQ(f.dlg.Color, 0x000000FFu);
}

TEST(CommonDialog, AcceptedFontComesBackWithTheColourUnchanged)
{
    for (std::uint32_t flags : {0x103u, 0x3u}) {
        FontFixture f;
        f.dlg.Flags = flags;
        f.dlg.setDriver([](QDialog &dialog) {
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPointSizeF(14);
            font.setBold(true);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(true);
            static_cast<FontColorDialog &>(dialog).setCurrentFont(font);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(f.dlg.ShowFont());
        EXPECT_EQ(f.dlg.FontName, QStringLiteral("DejaVu Serif"));
        EXPECT_FLOAT_EQ(f.dlg.FontSize, 14.0f);
        EXPECT_TRUE(f.dlg.FontBold);
        EXPECT_FALSE(f.dlg.FontItalic);
        // Underline and strikeout are the dialog's only with CF_EFFECTS.
        const bool effects = flags & CommonDialog::CF_EFFECTS;
        EXPECT_EQ(f.dlg.FontUnderline, !effects) << flags;
        EXPECT_EQ(f.dlg.FontStrikethru, effects) << flags;
        EXPECT_EQ(f.dlg.Color, 0x000000FFu);
    }
}

// Presses the dialog's button with this caption, as a click does, and gives the outcome.
int pressButton(QDialog &dialog, const QString &caption)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == caption && button->isVisibleTo(&dialog)) {
            button->click();
            return dialog.result();
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
    return QDialog::Rejected;
}

TEST(CommonDialog, FontColourIsOfferedAmongTheBasicColoursAndChosenThere)
{
    struct Case {
        const char *name;
        RgbValue given;
        const char *offeredAs; // the entry the dialog opens on
        const char *chosen;    // the entry the user picks, or null to keep the offered one
        const char *button;
        RgbValue expected;
    } cases[] = {
        {"basic colour, another picked", 0x000000FF, "Красный", "Синий", "&ОК", 0x00FF0000},
        {"own colour kept", 0x00336699, "Другой", nullptr, "&ОК", 0x00336699},
        {"own colour, basic picked", 0x00336699, "Другой", "Белый", "&ОК", 0x00FFFFFF},
        {"cancelled", 0x000000FF, "Красный", "Зелёный", "От&мена", 0x000000FF},
    };
    for (const Case &c : cases) {
        FontFixture f;
        f.dlg.Color = c.given;
        QString offered;
        RgbValue offeredColour = 0;
        f.dlg.setDriver([&](QDialog &dialog) {
            QComboBox *colours = static_cast<FontColorDialog &>(dialog).colorChooser();
            EXPECT_TRUE(colours->isVisibleTo(&dialog)) << c.name;
            EXPECT_EQ(colours->count(), c.given == 0x00336699 ? 17 : 16) << c.name;
            offered = colours->currentText();
            offeredColour = static_cast<FontColorDialog &>(dialog).currentColor();
            if (c.chosen)
                colours->setCurrentIndex(colours->findText(QString::fromUtf8(c.chosen)));
            return pressButton(dialog, QString::fromUtf8(c.button));
        });
        ASSERT_TRUE(f.dlg.ShowFont()) << c.name;
        EXPECT_EQ(offered, QString::fromUtf8(c.offeredAs)) << c.name;
        EXPECT_EQ(offeredColour, c.given) << c.name;
        EXPECT_EQ(f.dlg.Color, c.expected) << c.name;
    }
}

TEST(CommonDialog, WithoutEffectsTheFontDialogOffersNoColourAndKeepsIt)
{
    FontFixture f;
    f.dlg.Flags = 0x3;
    bool colourShown = true;
    f.dlg.setDriver([&](QDialog &dialog) {
        auto &fonts = static_cast<FontColorDialog &>(dialog);
        colourShown = fonts.colorChooser()->isVisibleTo(&dialog);
        fonts.setCurrentColor(0x00FF0000);
        return pressButton(dialog, QStringLiteral("&ОК"));
    });
    ASSERT_TRUE(f.dlg.ShowFont());
    EXPECT_FALSE(colourShown);
    EXPECT_EQ(f.dlg.Color, 0x000000FFu);
}

TEST(CommonDialog, EnterAndEscInTheFontListsCloseTheWholeDialog)
{
    for (const auto &[key, expected] : {std::pair(Qt::Key_Return, int(QDialog::Accepted)),
                                        std::pair(Qt::Key_Escape, int(QDialog::Rejected))}) {
        FontFixture f;
        bool chooserStillShown = false;
        int result = -1;
        f.dlg.setDriver([&](QDialog &dialog) {
            auto &fonts = static_cast<FontColorDialog &>(dialog);
            fonts.setCurrentColor(0x00FF0000);
            dialog.show();
            // The family list, where Qt's own dialog takes Return as its OK.
            auto *family = fonts.fontChooser()->findChild<QListView *>();
            EXPECT_NE(family, nullptr);
            QTest::keyClick(family, key);
            chooserStillShown = !fonts.fontChooser()->isHidden();
            result = dialog.result();
            return result;
        });
        ASSERT_TRUE(f.dlg.ShowFont());
        EXPECT_EQ(result, expected) << key;
        EXPECT_FALSE(f.dlg.FontName.isEmpty());
        EXPECT_EQ(f.dlg.Color, expected == QDialog::Accepted ? 0x00FF0000u : 0x000000FFu) << key;
        EXPECT_TRUE(chooserStillShown) << "the font part never closes by itself";
    }
}

TEST(CommonDialog, AFontNameWithoutAFamilyOpensOnTheFamilyItIsDrawnWithAndKeepsItsName)
{
    struct Case {
        const char *name;
        const char *picked; // the family the user picks, or null to keep the offered one
        const char *expected;
    } cases[] = {
        {"kept", nullptr, "Arial"},
        {"another family picked", "DejaVu Serif", "DejaVu Serif"},
    };
    for (const Case &c : cases) {
        FontFixture f;
        f.dlg.FontName = QStringLiteral("Arial");
        QString offered;
        f.dlg.setDriver([&](QDialog &dialog) {
            auto &fonts = static_cast<FontColorDialog &>(dialog);
            offered = fonts.currentFont().family();
            if (c.picked)
                fonts.setCurrentFont(QFont(QString::fromUtf8(c.picked)));
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(f.dlg.ShowFont()) << c.name;
        EXPECT_EQ(offered, QFontInfo(QFont(QStringLiteral("Arial"))).family()) << c.name;
        EXPECT_EQ(f.dlg.FontName, QString::fromUtf8(c.expected)) << c.name;
    }
}

// The dialog's size field: the one the user types into.
QLineEdit *sizeField(FontColorDialog &dialog)
{
    for (QLabel *label : dialog.fontChooser()->findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("&Size") || label->text() == QStringLiteral("&Размер"))
            return qobject_cast<QLineEdit *>(label->buddy());
    }
    return nullptr;
}

TEST(CommonDialog, FontSizesWithAFractionAreShownTypedAndReturned)
{
    struct Case {
        float given;
        const char *shown;
        const char *typed; // or null to leave the field as it opens
        float expected;
    } cases[] = {
        {10.5f, "10.5", nullptr, 10.5f}, {10.5f, "10.5", "12", 12.0f},
        {10.0f, "10", "11.25", 11.25f},  {10.0f, "10", "11,5", 11.5f},
        {10.0f, "10", "", 10.0f},
    };
    for (const Case &c : cases) {
        FontFixture f;
        f.dlg.FontSize = c.given;
        QString shown;
        qreal sample = 0;
        f.dlg.setDriver([&](QDialog &dialog) {
            auto &fonts = static_cast<FontColorDialog &>(dialog);
            dialog.show();
            QLineEdit *size = sizeField(fonts);
            if (!size)
                return int(QDialog::Rejected);
            shown = size->text();
            if (c.typed) {
                size->selectAll();
                QTest::keyClick(size, Qt::Key_Backspace);
                QTest::keyClicks(size, QString::fromUtf8(c.typed));
            }
            // Another style: Qt's dialog sets its own size field anew, the size stays.
            auto lists = fonts.fontChooser()->findChildren<QListView *>();
            QTest::keyClick(lists.value(1), Qt::Key_Down);
            sample = fonts.fontChooser()->currentFont().pointSizeF();
            return pressButton(dialog, QStringLiteral("&ОК"));
        });
        ASSERT_TRUE(f.dlg.ShowFont()) << c.given;
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.given;
        EXPECT_FLOAT_EQ(f.dlg.FontSize, c.expected) << c.typed;
        EXPECT_DOUBLE_EQ(sample, c.expected) << "the sample shows the size " << c.typed;
    }
}

// Every mnemonic of the dialog, as Alt and the letter reach it.
QStringList mnemonics(QWidget &dialog)
{
    QStringList letters;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            text = group->title();
        const qsizetype at = text.replace(QStringLiteral("&&"), QString()).indexOf(u'&');
        if (at >= 0 && at + 1 < text.size())
            letters << text.mid(at + 1, 1).toUpper();
    }
    return letters;
}

TEST(CommonDialog, InTheFontAndColourDialogsAltOAcceptsAndEveryMnemonicIsOneControls)
{
    tockbell::test::QtSpeaksRussian russian;
    ASSERT_TRUE(russian.loaded()) << "Qt's Russian texts (qt6-translations-l10n) are missing";
    for (const char *which : {"font", "colour"}) {
        FontFixture f;
        f.dlg.Flags = which == std::string("font") ? 0x103 : 0x3;
        QStringList letters;
        QStringList buttons;
        int result = -1;
        f.dlg.setDriver([&](QDialog &dialog) {
            dialog.show();
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            letters = mnemonics(dialog);
            for (QPushButton *button : dialog.findChildren<QPushButton *>())
                if (button->isVisibleTo(&dialog) && button->text().contains(u'О'))
                    buttons << button->text();
            if (auto *colours = qobject_cast<QColorDialog *>(&dialog))
                colours->setCurrentColor(QColor(0x11, 0x22, 0x33));
            else
                static_cast<FontColorDialog &>(dialog).setCurrentColor(0x00FF0000);
            QTest::sendKeyEvent(QTest::Click, &dialog, Qt::Key(u'О'), QStringLiteral("о"),
                                Qt::AltModifier);
            // A button pressed by its letter clicks a moment later, as it is seen going down.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }))
                << which;
            result = dialog.result();
            return result;
        });
        if (which == std::string("font"))
            ASSERT_TRUE(f.dlg.ShowFont());
        else
            ASSERT_TRUE(f.dlg.ShowColor());
        EXPECT_EQ(result, int(QDialog::Accepted)) << which;
        EXPECT_EQ(f.dlg.Color, which == std::string("font") ? 0x00FF0000u : 0x00332211u) << which;
        QStringList unique = letters;
        unique.removeDuplicates();
        EXPECT_EQ(letters.size(), unique.size())
            << which << ": " << letters.join(u' ').toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("&ОК")))
            << which << ": " << buttons.join(u' ').toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("От&мена"))) << which;
    }
}

TEST(CommonDialog, UnusableFontValuesShowNoDialogAndChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(CommonDialog &)> spoil;
    } cases[] = {
        {"zero size", [](CommonDialog &d) { d.FontSize = 0; }},
        {"negative size", [](CommonDialog &d) { d.FontSize = -3; }},
        {"colour out of range", [](CommonDialog &d) { d.Color = 0x01000000; }},
    };
    for (const Case &c : cases) {
        FontFixture f;
        c.spoil(f.dlg);
        int shown = 0;
        f.dlg.setDriver([&](QDialog &) {
            ++shown;
            return int(QDialog::Accepted);
        });
        EXPECT_FALSE(f.dlg.ShowFont()) << c.name;
        EXPECT_EQ(shown, 0) << c.name;
        EXPECT_EQ(f.dlg.FontName, QStringLiteral("DejaVu Sans")) << c.name;
    }
}

struct OpenFixture {
    QTemporaryDir dir;
    CommonDialog dlg;
    OpenFixture()
    {
        dlg.DialogTitle = QStringLiteral("Открытие звукового файла");
        dlg.FileName = QStringLiteral("*.wav");
        dlg.Filter = QStringLiteral("Windows Audio|*.wav|Все файлы|*.*");
        dlg.Flags = 0x201004;
    }
    QString makeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        return path;
    }
};

// The file types as the dialog lists them for the user.
QStringList shownFilters(QFileDialog &files)
{
    QStringList shown;
    if (auto *types = files.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
    }
    return shown;
}

// The names the dialog lists in its folder, once it has read the folder.
QStringList listedNames(QFileDialog &files, const QString &folder)
{
    auto *model = files.findChild<QFileSystemModel *>();
    if (!model)
        return {};
    const QModelIndex root = model->index(folder);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !model->canFetchMore(root) && model->rowCount(root) > 0; }));
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

TEST(CommonDialog, AllFilesListsEveryFileAndTheWaveFilterIgnoresLetterCase)
{
    struct Case {
        const char *shown;
        QStringList listed;
    } cases[] = {
        {"Windows Audio (*.wav)", {QStringLiteral("RING2.WAV"), QStringLiteral("ring.wav")}},
        {"Все файлы (*.*)",
         {QStringLiteral("RING2.WAV"), QStringLiteral("notes.txt"), QStringLiteral("ring.wav"),
          QStringLiteral("ringtone")}},
    };
    for (const Case &c : cases) {
        OpenFixture f;
        for (const char *name : {"ring.wav", "RING2.WAV", "ringtone", "notes.txt"})
            f.makeFile(QString::fromUtf8(name));
        QStringList listed;
        f.dlg.setDriver([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            files.setDirectory(f.dir.path());
            auto *types = files.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            // Stepped with the arrow key, as a user picks a type.
            for (int i = 0; i < types->count() && types->currentText() != c.shown; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            EXPECT_EQ(files.selectedNameFilter(), QString::fromUtf8(c.shown));
            listed = listedNames(files, f.dir.path());
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(f.dlg.ShowOpen());
        EXPECT_EQ(listed, c.listed) << c.shown;
    }
}

TEST(CommonDialog, OpenDialogIsSetUpFromTheProperties)
{
    OpenFixture f;
    f.dlg.setDriver([](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        EXPECT_EQ(files.windowTitle(), QStringLiteral("Открытие звукового файла"));
        EXPECT_EQ(shownFilters(files), QStringList({QStringLiteral("Windows Audio (*.wav)"),
                                                    QStringLiteral("Все файлы (*.*)")}));
        EXPECT_EQ(files.selectedNameFilter(), QStringLiteral("Windows Audio (*.wav)"));
        EXPECT_EQ(files.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptOpen);
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(f.dlg.ShowOpen());
    EXPECT_EQ(f.dlg.FileName, QString()) << "a cancel empties the file name";
}

TEST(CommonDialog, OpenDialogGivesTheFullPathOfAnExistingFile)
{
    struct Case {
        const char *name;
        bool create;
        std::uint32_t flags;
        bool expectPath;
    } cases[] = {
        {"existing file", true, 0x201004, true},
        {"missing file, must exist", false, 0x201004, false},
        {"missing file, may be new", false, 0x4, true},
    };
    for (const Case &c : cases) {
        OpenFixture f;
        f.dlg.Flags = c.flags;
        const QString path = c.create ? f.makeFile(QStringLiteral("ring.wav"))
                                      : f.dir.filePath(QStringLiteral("ring.wav"));
        f.dlg.setDriver([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            files.setDirectory(f.dir.path());
            files.selectFile(path);
            return int(QDialog::Accepted);
        });
        ASSERT_TRUE(f.dlg.ShowOpen()) << c.name;
        EXPECT_EQ(f.dlg.FileName, c.expectPath ? path : QString()) << c.name;
    }
}

} // namespace
