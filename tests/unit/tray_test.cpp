#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/keystate.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "support/trayfixture.h"
#include "tray/frmtray.h"
#include "tray/schedule.h"
#include "tray/scheduleclock.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;
using tockbell::test::TrayFixture;

namespace {

TEST(Tray, LoadedMeansIconShownWithTooltipAndTimersRunning)
{
    TrayFixture fx;
    EXPECT_TRUE(fx.tray().isLoaded());
    EXPECT_TRUE(fx.tray().trayIcon()->isVisible());
    EXPECT_EQ(fx.tray().trayIcon()->toolTip(), QStringLiteral("Токбелл (назначено на 12:00:00)"));
    EXPECT_TRUE(fx.tray().scheduleClock().isRunning());
    EXPECT_TRUE(fx.keys.watching);

    fx.tray().load(); // a second load changes nothing
    EXPECT_TRUE(fx.tray().isLoaded());

    fx.tray().requestUnload();
    EXPECT_FALSE(fx.tray().trayIcon()->isVisible());
    EXPECT_FALSE(fx.tray().scheduleClock().isRunning());
    EXPECT_FALSE(fx.wallTimer->armed.has_value());
    EXPECT_FALSE(fx.keys.watching);
}

TEST(Tray, TooltipIsCutAtSixtyFourCharacters)
{
    TrayFixture fx;
    fx.tray().requestUnload();
    fx.program().settings().holders.LMessageTime->setCaption(QString(100, QLatin1Char('7')));
    fx.tray().load();
    const QString tip = fx.tray().trayIcon()->toolTip();
    EXPECT_EQ(tip.size(), 64);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Токбелл (назначено на 777")));
}

TEST(Tray, MenuHasItsFourLinesWithTheDefaultEntryFirst)
{
    TrayFixture fx;
    const QList<QAction *> actions = fx.tray().popupMenu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("&Открыть настройки"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("&Просмотреть сообщение"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("&Выйти"));
    EXPECT_EQ(fx.tray().popupMenu()->defaultAction(), actions[0]);
    EXPECT_EQ(fx.tray().trayIcon()->contextMenu(), fx.tray().popupMenu());
}

TEST(Tray, EventTableThroughTheIconsActivation)
{
    // What the tray icon reports for each kind of click, taken the way the icon hands it over.
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool opensSettings;
    } cases[] = {
        {QSystemTrayIcon::Trigger, true},      {QSystemTrayIcon::MiddleClick, true},
        {QSystemTrayIcon::DoubleClick, false}, {QSystemTrayIcon::Context, false},
        {QSystemTrayIcon::Unknown, false},
    };
    for (const Case &c : cases) {
        TrayFixture fx;
        emit fx.tray().trayIcon()->activated(c.reason);
        QApplication::processEvents();
        EXPECT_EQ(fx.settingsShown(), c.opensSettings) << c.reason;
        EXPECT_EQ(fx.tray().isLoaded(), !c.opensSettings) << c.reason;
        EXPECT_FALSE(fx.messageShown());
        // The right button's menu is the one the tray itself shows; no second one opens.
        EXPECT_FALSE(fx.tray().popupMenu()->isVisible()) << c.reason;
    }
}

TEST(Tray, OnlyTheLeftButtonChoosesAMenuEntry)
{
    TrayFixture fx;
    QMenu *menu = fx.openMenu();
    ASSERT_TRUE(menu->isVisible());
    const QPoint entry = menu->actionGeometry(fx.tray().defaultAction()).center();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(menu, button, {}, entry);
        QApplication::processEvents();
        EXPECT_FALSE(fx.settingsShown()) << button;
        EXPECT_TRUE(menu->isVisible()) << button;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, entry);
    QApplication::processEvents();
    EXPECT_TRUE(fx.settingsShown());
    EXPECT_FALSE(fx.tray().isLoaded());
}

TEST(Tray, UnloadingTheTrayClosesItsMenuAndNoEntryActsAfterwards)
{
    for (int entry : {0, 1, 3}) {
        TrayFixture fx;
        QMenu *menu = fx.openMenu();
        ASSERT_TRUE(menu->isVisible());
        // Chosen as the scheduled second comes: the notification wins, the entry does nothing.
        menu->actions().at(entry)->trigger();
        fx.clock.setTime("12:00:00");
        fx.wallTimer->fire();
        EXPECT_TRUE(fx.messageShown()) << entry;
        EXPECT_FALSE(menu->isVisible()) << entry;
        QApplication::processEvents();
        EXPECT_FALSE(fx.settingsShown()) << entry;
        EXPECT_FALSE(fx.tray().isLoaded()) << entry;
        EXPECT_EQ(fx.process.ended, 0) << entry;
    }
}

TEST(Tray, ActionsReloadTheStoreShowTheWindowAndUnloadTheTray)
{
    TrayFixture fx;
    SettingsHolders &h = fx.program().settings().holders;
    h.LCaptionString->setCaption("unsaved edit");

    fx.tray().MnuShowMessage_Click();
    EXPECT_TRUE(fx.messageShown());
    EXPECT_FALSE(fx.tray().isLoaded());
    EXPECT_FALSE(fx.tray().trayIcon()->isVisible());
    EXPECT_EQ(h.LCaptionString->caption(), QStringLiteral("Текст в заголовке"))
        << "the store is read again first";

    fx.program().messageForm().requestUnload();
    EXPECT_FALSE(fx.messageShown());
    EXPECT_TRUE(fx.tray().isLoaded()) << "closing brings the tray back";

    // From the command line there is no tray to unload.
    fx.tray().requestUnload();
    fx.tray().MnuOpenSettings_Click();
    EXPECT_TRUE(fx.settingsShown());
    EXPECT_FALSE(fx.tray().isLoaded());
}

TEST(Tray, TooltipShowsTheEditedTimeAfterTheDialogCloses)
{
    TrayFixture fx;
    fx.tray().MnuOpenSettings_Click();
    fx.program().settings().holders.LMessageTime->setCaption("07:30:00");
    fx.program().settingsForm().CmdCancel_Click();
    EXPECT_EQ(fx.tray().trayIcon()->toolTip(), QStringLiteral("Токбелл (назначено на 07:30:00)"));
}

TEST(Schedule, ShowsAtTheSetSecondOnceWhileOpen)
{
    TrayFixture fx;
    ASSERT_TRUE(fx.wallTimer->armed.has_value());
    EXPECT_EQ(fx.wallTimer->armed->time(), QTime(10, 0)) << "never asleep for more than an hour";

    fx.clock.setTime("11:59:59", 999);
    fx.wallTimer->fire();
    EXPECT_FALSE(fx.messageShown());
    EXPECT_EQ(fx.wallTimer->armed->time(), QTime(12, 0));

    fx.clock.setTime("12:00:00");
    fx.wallTimer->fire();
    EXPECT_TRUE(fx.messageShown());
    EXPECT_FALSE(fx.tray().isLoaded());
    EXPECT_FALSE(fx.wallTimer->armed.has_value()) << "no schedule while the message is up";
    EXPECT_FALSE(fx.wallTimer->disarmedWhileTelling)
        << "the tray changes mode only once the schedule clock's look has returned";
}

// A dismissal counts at once, also within the set second: the notification does not come
// straight back. The next day's same second shows it again.
TEST(Schedule, ADismissalWithinTheSetSecondSticks)
{
    for (const auto &[closeAt, ms] :
         {std::tuple{"12:00:00", 400}, std::tuple{"12:00:00", 999}, std::tuple{"12:00:01", 0}}) {
        TrayFixture fx;
        fx.clock.setTime("12:00:00");
        fx.wallTimer->fire();
        ASSERT_TRUE(fx.messageShown());
        fx.clock.setTime(closeAt, ms);
        fx.program().messageForm().requestUnload();
        QApplication::processEvents();
        fx.wallTimer->fire();
        QApplication::processEvents();
        EXPECT_FALSE(fx.messageShown()) << closeAt << "." << ms;
        EXPECT_TRUE(fx.tray().isLoaded()) << closeAt << "." << ms;
    }
}

TEST(Schedule, TheSameSecondOfTheNextDayShowsItAgain)
{
    TrayFixture fx;
    fx.clock.setTime("12:00:00");
    fx.wallTimer->fire();
    ASSERT_TRUE(fx.messageShown());
    fx.program().messageForm().requestUnload();
    QApplication::processEvents();
    fx.clock.advanceMs(24 * 3600 * 1000);
    fx.wallTimer->fire();
    QApplication::processEvents();
    EXPECT_TRUE(fx.messageShown());
}

TEST(Schedule, ATimePassedWhileTheDialogIsOpenIsMissed)
{
    TrayFixture fx;
    fx.clock.setTime("11:59:50");
    fx.tray().MnuOpenSettings_Click();
    fx.clock.setTime("12:00:10");
    fx.program().settingsForm().CmdCancel_Click();
    EXPECT_FALSE(fx.messageShown());
    EXPECT_TRUE(fx.tray().isLoaded());
    EXPECT_EQ(fx.wallTimer->armed->time(), QTime(13, 0, 10));
}

TEST(Schedule, OnlyExactTimeTextsEverMatch)
{
    for (const char *text :
         {"9:00:00", "24:00:00", "12:00:00 ", "", "12:00", "12:60:00", "12-00-00"}) {
        EXPECT_FALSE(schedule::nextWake(QDateTime::currentDateTime(), text).has_value()) << text;
        TrayFixture fx;
        fx.tray().requestUnload();
        fx.program().settings().holders.LMessageTime->setCaption(text);
        fx.clock.setTime("09:00:00");
        fx.tray().load();
        fx.wallTimer->fire();
        EXPECT_FALSE(fx.messageShown()) << text;
    }
}

// The clock's rule and the schedule clock's wakeups are one: every text that can match is one
// the schedule clock wakes up for, at the very second it reads so, and no other text is.
TEST(Schedule, EveryTextThatMatchesIsOneItWakesUpForAndNoOther)
{
    const QDate day(2026, 12, 24);
    QSet<QString> readable;
    for (int second = 0; second < 24 * 3600; ++second) {
        const QDateTime at(day, QTime(0, 0).addSecs(second), Qt::UTC);
        const QString text = formatTimeOfDay(at.time());
        readable.insert(text);
        ASSERT_TRUE(schedule::matches(at, text)) << text.toStdString();
        ASSERT_FALSE(schedule::matches(at.addSecs(1), text)) << text.toStdString();
        const auto wake = schedule::nextWake(at.addSecs(-1800), text);
        ASSERT_TRUE(wake.has_value()) << text.toStdString();
        ASSERT_EQ(*wake, at) << text.toStdString();
    }
    ASSERT_EQ(readable.size(), 24 * 3600);

    const struct {
        const char *name;
        QString text;
    } odd[] = {
        {"empty", ""},
        {"hour 24", "24:00:00"},
        {"second 60", "12:00:60"},
        {"minute 60", "12:60:00"},
        {"leading blank", " 12:00:00"},
        {"trailing blank", "12:00:00 "},
        {"one-digit minute", "12:0:00"},
        {"one-digit hour", "9:00:00"},
        {"no seconds", "12:00"},
        {"milliseconds", "12:00:00.000"},
        {"dashes", "12-00-00"},
        {"signed hour", "+1:00:00"},
        {"fullwidth digits", QStringLiteral("１２:００:００")},
        {"fullwidth colons", QStringLiteral("12：00：00")},
        {"Arabic-Indic digits", QStringLiteral("١٢:٠٠:٠٠")},
        {"Devanagari digits", QStringLiteral("१२:००:००")},
        {"a letter", "12:00:0a"},
    };
    const QDateTime now(day, QTime(9, 0), Qt::UTC);
    for (const auto &c : odd) {
        EXPECT_FALSE(readable.contains(c.text)) << c.name;
        EXPECT_FALSE(schedule::nextWake(now, c.text).has_value()) << c.name;
    }
}

TEST(Schedule, ASetClockIsLookedAtAtOnce)
{
    TrayFixture fx;
    fx.clock.setTime("12:00:00", 300);
    fx.wallTimer->stepClock();
    EXPECT_TRUE(fx.messageShown());
}

TEST(Schedule, NextWakeSkipsATimeThatDaylightSavingLeavesOut)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // On 2026-03-29 clocks go from 02:00 straight to 03:00.
    const QDateTime evening(QDate(2026, 3, 28), QTime(23, 0), berlin);
    QDateTime now = evening;
    std::optional<QDateTime> wake;
    for (int i = 0; i < 30; ++i) {
        wake = schedule::nextWake(now, "02:30:00");
        ASSERT_TRUE(wake.has_value());
        if (wake->time() == QTime(2, 30))
            break;
        now = *wake;
    }
    EXPECT_EQ(wake->date(), QDate(2026, 3, 30));
    EXPECT_EQ(wake->time(), QTime(2, 30));

    const QDateTime before(QDate(2026, 3, 29), QTime(1, 59, 59), berlin);
    const auto threeOClock = schedule::nextWake(before.addSecs(-1800), "03:00:00");
    ASSERT_TRUE(threeOClock.has_value());
    EXPECT_EQ(threeOClock->toMSecsSinceEpoch() - before.toMSecsSinceEpoch(), 1000)
        << "03:00 comes one second after 01:59:59";
}

TEST(HotKey, OpensTheSettingsOnlyWithAllThreeKeys)
{
    {
        TrayFixture fx;
        fx.keys.press(VK_CONTROL);
        fx.keys.press(VK_F1);
        EXPECT_FALSE(fx.settingsShown()) << "Ctrl+F1 alone";
        fx.keys.release(VK_CONTROL);
        fx.keys.press(VK_SHIFT);
        EXPECT_FALSE(fx.settingsShown()) << "Shift+F1 alone";
        fx.keys.press(VK_CONTROL);
        EXPECT_TRUE(fx.settingsShown());
        EXPECT_FALSE(fx.tray().isLoaded());
        EXPECT_FALSE(fx.keys.watching);

        // Still held when the dialog closes: it opens again at the next look.
        fx.program().settingsForm().CmdCancel_Click();
        EXPECT_TRUE(fx.settingsShown());
    }
    {
        TrayFixture fx;
        fx.tray().requestUnload();
        fx.program().settings().holders.CHotKeys->setValue(0);
        fx.keys.queried.clear();
        fx.tray().load();
        EXPECT_FALSE(fx.keys.watching);
        fx.keys.down = {{VK_CONTROL, true}, {VK_SHIFT, true}, {VK_F1, true}};
        fx.tray().TKeys_Timer();
        EXPECT_FALSE(fx.settingsShown());
        EXPECT_TRUE(fx.keys.queried.empty()) << "no key is looked at";
    }
    {
        TrayFixture fx;
        fx.tray().requestUnload();
        fx.program().settings().holders.CHotKeys->setValue(2); // greyed counts as on
        fx.tray().load();
        fx.keys.queried.clear();
        fx.keys.press(VK_F1);
        EXPECT_EQ(fx.keys.queried, (std::vector<int>{VK_CONTROL, VK_SHIFT, VK_F1}))
            << "all three keys are asked on every look";
    }
}

} // namespace
