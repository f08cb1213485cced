#include "message/frmmessage.h"
#include "support/fakes.h"
#include "tray/frmtray.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <map>

using namespace tockbell;
using tockbell::test::ProgramFixture;

namespace {

// Two simulated days around the spring daylight-saving change, with the wall clock stepped
// back and forward while the tray idles: the notification comes once a day, at its second.
TEST(LongRun, OncePerDayAcrossDaylightSavingAndClockSteps)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    ProgramFixture fx;
    fx.startWithDefaults();
    fx.clock.set(QDateTime(QDate(2026, 3, 28), QTime(6, 0), berlin));
    fx.program().ProcessCommandLine(QString());

    const QDateTime end = fx.clock.now().addSecs(48 * 3600);
    std::map<QDate, int> showsPerDay;
    bool steppedBack = false;
    bool steppedForward = false;
    int wakeups = 0;
    while (fx.clock.now() < end) {
        ASSERT_TRUE(fx.wallTimer->armed.has_value()) << "the idle tray always has a wakeup";
        ASSERT_GT(*fx.wallTimer->armed, fx.clock.now().addMSecs(-1));
        ++wakeups;
        fx.clock.set(*fx.wallTimer->armed);
        const QTime now = fx.clock.now().time();
        if (!steppedBack && now >= QTime(15, 0)) {
            steppedBack = true;
            fx.clock.set(fx.clock.now().addSecs(-3600));
            fx.wallTimer->stepClock();
        } else if (steppedBack && !steppedForward && now >= QTime(18, 0)) {
            steppedForward = true;
            fx.clock.set(fx.clock.now().addSecs(3 * 3600));
            fx.wallTimer->stepClock();
        } else {
            fx.wallTimer->fire();
        }
        if (fx.program().messageForm().isVisible()) {
            EXPECT_EQ(fx.clock.now().time(), QTime(12, 0));
            ++showsPerDay[fx.clock.now().date()];
            fx.clock.set(fx.clock.now().addSecs(5));
            fx.program().messageForm().requestUnload();
            QCoreApplication::processEvents();
            ASSERT_FALSE(fx.program().messageForm().isVisible()) << "not twice in a second";
        }
    }
    EXPECT_TRUE(steppedBack && steppedForward);
    EXPECT_EQ(showsPerDay,
              (std::map<QDate, int>{{QDate(2026, 3, 28), 1}, {QDate(2026, 3, 29), 1}}));
    EXPECT_LT(wakeups, 48 * 2 + 10) << "about one wakeup an hour, not one a second";
}

} // namespace
