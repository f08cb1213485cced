#include "app/program.h"
#include "dialogs/frminput.h"
#include "dialogs/frmsettings.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "support/whileshown.h"
#include "support/windowflags.h"
#include "tray/frmtray.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tockbell;

namespace {

using WhileShown = tockbell::test::WhileShown<FrmInput>;

using tockbell::test::ProgramFixture;
using tockbell::test::typeText;

struct InputFixture {
    QWidget owner;
    int onTop = 0;
    FrmInput input{&owner, [this] { return onTop; }};

    void prepare(const QString &text, int maxLength)
    {
        input.iFormCaption = QStringLiteral("Заголовок");
        input.iTaskCaption = QStringLiteral("Введите:");
        input.iMaxLength = maxLength;
        input.iInString = text;
    }
};

TEST(FrmInput, LoadShowsThePropertiesWithTheWholeTextSelected)
{
    InputFixture f;
    f.prepare(QStringLiteral("старое"), 40);
    WhileShown check([](FrmInput &input) {
        EXPECT_EQ(input.windowTitle(), QStringLiteral("Заголовок"));
        EXPECT_EQ(input.LTask->caption(), QStringLiteral("Введите:"));
        EXPECT_EQ(input.TString->text(), QStringLiteral("старое"));
        EXPECT_EQ(input.TString->selectedText(), QStringLiteral("старое"));
        EXPECT_EQ(input.focusWidget(), input.TString);
        typeText(input.TString, QStringLiteral("новое"));
        input.CmdOK->click();
    });
    f.input.showModal();
    EXPECT_EQ(check.runs, 1);
    EXPECT_FALSE(f.input.isVisible());
    EXPECT_FALSE(f.input.isLoaded());
    EXPECT_EQ(f.input.iOutString, QStringLiteral("новое"));
}

TEST(FrmInput, EveryWayOfClosingGivesTheFieldTextAndOnlyCancelIsCancel)
{
    struct Case {
        const char *name;
        std::function<void(FrmInput &)> close;
        bool cancelled;
    } cases[] = {
        {"OK button", [](FrmInput &i) { i.CmdOK->click(); }, false},
        {"Enter", [](FrmInput &i) { QTest::keyClick(i.TString, Qt::Key_Return); }, false},
        {"keypad Enter", [](FrmInput &i) { QTest::keyClick(i.TString, Qt::Key_Enter); }, false},
        {"Cancel button", [](FrmInput &i) { i.CmdCancel->click(); }, true},
        {"Esc", [](FrmInput &i) { QTest::keyClick(i.TString, Qt::Key_Escape); }, true},
        {"Enter with Cancel focused",
         [](FrmInput &i) {
             i.CmdCancel->setFocus();
             QTest::keyClick(i.CmdCancel, Qt::Key_Return);
         },
         false},
        {"close box", [](FrmInput &i) { i.close(); }, false},
    };
    for (const Case &c : cases) {
        InputFixture f;
        f.prepare(QStringLiteral("abc"), 40);
        WhileShown drive([&](FrmInput &input) {
            QTest::keyClicks(input.TString, QStringLiteral("typed"));
            c.close(input);
        });
        f.input.showModal();
        EXPECT_EQ(drive.runs, 1) << c.name;
        EXPECT_FALSE(f.input.isVisible()) << c.name;
        EXPECT_EQ(f.input.iCancelError, c.cancelled) << c.name;
        EXPECT_EQ(f.input.iOutString, QStringLiteral("typed")) << c.name;
    }
}

TEST(FrmInput, ASecondShowingStartsAfreshWhateverTheFirstLeft)
{
    InputFixture f;
    f.prepare(QStringLiteral("one"), 40);
    WhileShown cancel([](FrmInput &input) {
        QTest::keyClicks(input.TString, QStringLiteral("first"));
        input.CmdCancel->click();
    });
    f.input.showModal();
    ASSERT_TRUE(f.input.iCancelError);
    ASSERT_EQ(f.input.iOutString, QStringLiteral("first"));

    f.input.iInString = QStringLiteral("two");
    bool cancelSeen = true;
    QString outSeen = QStringLiteral("not looked at");
    WhileShown look([&](FrmInput &input) {
        cancelSeen = input.iCancelError;
        outSeen = input.iOutString;
        EXPECT_EQ(input.TString->text(), QStringLiteral("two"));
        input.close();
    });
    f.input.showModal();
    EXPECT_FALSE(cancelSeen);
    EXPECT_TRUE(outSeen.isEmpty());
    EXPECT_FALSE(f.input.iCancelError);
    EXPECT_EQ(f.input.iOutString, QStringLiteral("two"));
}

TEST(FrmInput, TheFieldTakesAtMostTheMaximumLength)
{
    for (int maxLength : {1, 8, 40, 255}) {
        InputFixture f;
        f.prepare(QString(), maxLength);
        WhileShown type([](FrmInput &input) {
            QTest::keyClicks(input.TString, QString(300, QLatin1Char('x')));
            input.CmdOK->click();
        });
        f.input.showModal();
        EXPECT_EQ(f.input.iOutString, QString(maxLength, QLatin1Char('x'))) << maxLength;
    }
}

TEST(FrmInput, ALongerInitialTextStaysWholeButCannotGrow)
{
    const QString stored(50, QLatin1Char('s'));
    InputFixture f;
    f.prepare(stored, 40);
    WhileShown edit([&](FrmInput &input) {
        EXPECT_EQ(input.TString->text(), stored);
        input.TString->end(false);
        QTest::keyClicks(input.TString, QStringLiteral("more"));
        EXPECT_EQ(input.TString->text(), stored);
        QTest::keyClick(input.TString, Qt::Key_Backspace);
        QTest::keyClicks(input.TString, QStringLiteral("z"));
        EXPECT_EQ(input.TString->text(), QString(49, QLatin1Char('s')));
        input.TString->selectAll();
        QTest::keyClicks(input.TString, QString(60, QLatin1Char('n')));
        input.CmdOK->click();
    });
    f.input.showModal();
    EXPECT_EQ(f.input.iOutString, QString(40, QLatin1Char('n')));

    // Untouched, the stored text comes back whole.
    WhileShown accept([](FrmInput &input) { input.CmdOK->click(); });
    f.input.showModal();
    EXPECT_EQ(f.input.iOutString, stored);
}

// What reaches the field with line breaks stays on one line, each break a space (CR LF one
// break), and the maximum length counts what is kept.
struct PasteCase {
    const char *name;
    QString given;
    QString oneLine;
    int maxLength;
    QString kept; // what the field takes at maxLength
};

const PasteCase kPasteCases[] = {
    {"LF and CR LF", QStringLiteral("первая строка\nвторая строка\r\nтретья"),
     QStringLiteral("первая строка вторая строка третья"), 40,
     QStringLiteral("первая строка вторая строка третья")},
    {"CR alone", QStringLiteral("a\rb"), QStringLiteral("a b"), 40, QStringLiteral("a b")},
    {"empty lines", QStringLiteral("x\n\n\r\n\ry\r\n"), QStringLiteral("x    y "), 40,
     QStringLiteral("x    y ")},
    {"Unicode breaks", QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff"),
     QStringLiteral("a b c d e f"), 40, QStringLiteral("a b c d e f")},
    {"longer than the limit once on one line", QStringLiteral("abc\r\ndef\r\nghi"),
     QStringLiteral("abc def ghi"), 8, QStringLiteral("abc def ")},
};

// Each way a text comes into the field, starting from an empty field with the focus.
const std::pair<const char *, std::function<void(FrmInput &, const QString &)>> kWaysIn[] = {
    {"Ctrl+V",
     [](FrmInput &input, const QString &text) {
         QApplication::clipboard()->setText(text);
         QTest::keyClick(input.TString, Qt::Key_V, Qt::ControlModifier);
     }},
    {"Shift+Insert",
     [](FrmInput &input, const QString &text) {
         QApplication::clipboard()->setText(text);
         QTest::keyClick(input.TString, Qt::Key_Insert, Qt::ShiftModifier);
     }},
    {"the context menu's Paste",
     [](FrmInput &input, const QString &text) {
         QApplication::clipboard()->setText(text);
         QMenu *shown = nullptr;
         QTimer::singleShot(0, [&] {
             shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             if (!shown)
                 return;
             for (QAction *action : shown->actions()) {
                 if (action->text().startsWith(QLineEdit::tr("&Paste")))
                     action->trigger();
             }
             shown->close();
         });
         QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                                input.TString->mapToGlobal(QPoint(2, 2)));
         QApplication::sendEvent(input.TString, &menu);
         QTRY_VERIFY(shown != nullptr);
     }},
    {"a drop",
     [](FrmInput &input, const QString &text) {
         QMimeData data;
         data.setText(text);
         QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(input.TString, &enter);
         QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(input.TString, &drop);
     }},
};

TEST(FrmInput, TextWithLineBreaksComesInOnOneLineWithinTheLimit)
{
    for (const auto &[way, bringIn] : kWaysIn) {
        for (const PasteCase &c : kPasteCases) {
            InputFixture f;
            f.prepare(QString(), c.maxLength);
            WhileShown paste([&](FrmInput &input) {
                input.TString->clear();
                bringIn(input, c.given);
                EXPECT_EQ(input.TString->text(), c.kept) << way << ": " << c.name;
                input.CmdOK->click();
            });
            f.input.showModal();
            EXPECT_EQ(paste.runs, 1) << way << ": " << c.name;
            EXPECT_EQ(f.input.iOutString, c.kept) << way << ": " << c.name;
        }
    }
}

// Accepted as it was, the field gives back what it was given; once edited, what it shows.
TEST(FrmInput, AnInitialTextWithLineBreaksIsShownOnOneLineAndKeptUnlessEdited)
{
    for (const bool edit : {false, true}) {
        for (const PasteCase &c : kPasteCases) {
            // An initial text longer than the limit stays whole, on one line.
            InputFixture f;
            f.prepare(c.given, c.maxLength);
            WhileShown accept([&](FrmInput &input) {
                EXPECT_EQ(input.TString->text(), c.oneLine) << c.name;
                EXPECT_EQ(input.TString->selectedText(), c.oneLine) << c.name;
                if (edit)
                    typeText(input.TString, c.oneLine);
                input.CmdOK->click();
            });
            f.input.showModal();
            EXPECT_EQ(f.input.iOutString, edit ? c.kept : c.given) << c.name << edit;
        }
    }
}

TEST(FrmInput, AStoredTextLongerThanTheFieldHoldsComesBackWholeUnlessEdited)
{
    QString stored;
    while (stored.size() < 40000)
        stored += QStringLiteral("строка\n ");
    for (const bool edit : {false, true}) {
        InputFixture f;
        f.prepare(stored, 255);
        WhileShown accept([&](FrmInput &input) {
            if (edit)
                typeText(input.TString, QStringLiteral("новое"));
            input.CmdOK->click();
        });
        f.input.showModal();
        EXPECT_EQ(f.input.iOutString, edit ? QStringLiteral("новое") : stored) << edit;
    }
}

TEST(FrmInput, APastedCaptionIsStoredOnOneLine)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    fx.program().tray().MnuOpenSettings_Click();
    FrmSettings &dlg = fx.program().settingsForm();
    WhileShown paste([](FrmInput &input) {
        QApplication::clipboard()->setText(
            QStringLiteral("первая строка\nвторая строка\r\nтретья"));
        QTest::keyClick(input.TString, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(input.TString, Qt::Key_Return);
    });
    dlg.CmdEnterCaptionString->click();
    ASSERT_EQ(paste.runs, 1);
    dlg.CmdOK->click();
    const QString stored = QString::fromUtf8(fx.readStore());
    EXPECT_TRUE(
        stored.contains(QStringLiteral("\nCaptionString=первая строка вторая строка третья\n")))
        << stored.toStdString();
}

TEST(FrmInput, ActivationAppliesTheOnTopStateOfTheMoment)
{
    for (int onTop : {1, 0}) {
        InputFixture f;
        f.prepare(QStringLiteral("x"), 8);
        f.onTop = onTop;
        bool topMost = !onTop;
        WhileShown look([&](FrmInput &input) {
            input.activateWindow();
            QApplication::processEvents();
            topMost = test::isTopMost(&input);
            input.close();
        });
        f.input.showModal();
        EXPECT_EQ(topMost, onTop == 1) << onTop;
    }
}

TEST(FrmInput, HasTheDrawnGeometryAndFocusOrder)
{
    InputFixture f;
    EXPECT_EQ(f.input.size(), QSize(328, 112));
    EXPECT_EQ(f.input.TString->geometry(), QRect(16, 40, 297, 17));
    EXPECT_EQ(f.input.CmdOK->geometry(), QRect(144, 80, 81, 25));
    EXPECT_EQ(f.input.CmdCancel->geometry(), QRect(232, 80, 81, 25));
    EXPECT_EQ(f.input.CmdOK->text(), QStringLiteral("&ОК"));
    EXPECT_EQ(f.input.CmdCancel->text(), QStringLiteral("От&мена"));
    EXPECT_EQ(f.input.TString->nextInFocusChain(), f.input.CmdOK);
    EXPECT_EQ(f.input.CmdOK->nextInFocusChain(), f.input.CmdCancel);
}

} // namespace
