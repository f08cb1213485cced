#include "app/mdlmain.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "support/fakes.h"
#include "tray/frmtray.h"

#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;

namespace {

enum class Outcome { Tray, Settings, Message, Refused };

TEST(CommandLine, OnlyTheFirstFourCharactersChooseTheSwitch)
{
    struct Case {
        const char *text;
        Outcome outcome;
    } cases[] = {
        {"", Outcome::Tray},
        {"/SET", Outcome::Settings},
        {"/set", Outcome::Settings},
        {"/Set", Outcome::Settings},
        {"/SETTINGS", Outcome::Settings},
        {"/setxyz", Outcome::Settings},
        {"/SETUP", Outcome::Settings},
        {"/mes", Outcome::Message},
        {"/MESSAGE please", Outcome::Message},
        {"/ME", Outcome::Refused},
        {"/X", Outcome::Refused},
        {"abc", Outcome::Refused},
        {"/XYZ", Outcome::Refused},
        {" /SET", Outcome::Refused},
        {"/МЕС", Outcome::Refused},
    };
    for (const Case &c : cases) {
        ProgramFixture fx;
        fx.startWithDefaults();
        const QString text = QString::fromUtf8(c.text);
        fx.program().ProcessCommandLine(text);
        const bool refused = c.outcome == Outcome::Refused;
        EXPECT_EQ(fx.program().tray().isLoaded(), c.outcome == Outcome::Tray) << c.text;
        EXPECT_EQ(fx.program().settingsForm().isVisible(), c.outcome == Outcome::Settings)
            << c.text;
        EXPECT_EQ(fx.program().messageForm().isVisible(), c.outcome == Outcome::Message) << c.text;
        EXPECT_EQ(fx.process.ended, refused ? 1 : 0) << c.text;
        ASSERT_EQ(fx.messageBox.shown.size(), refused ? 1u : 0u) << c.text;
        if (refused) {
            EXPECT_EQ(fx.messageBox.shown[0].text,
                      QStringLiteral("Получена неизвестная командная строка!\r\nСодержание: ") +
                          text);
            EXPECT_EQ(fx.messageBox.shown[0].title, QStringLiteral("Токбелл"));
        }
    }
}

TEST(CommandLine, ArgumentsAreJoinedWithSingleBlanks)
{
    char program[] = "tockbell", a[] = "/MESSAGE", b[] = "please", c[] = "";
    char *argv[] = {program, a, b, c};
    EXPECT_EQ(argumentText(1, argv), QString());
    EXPECT_EQ(argumentText(3, argv), "/MESSAGE please");
    EXPECT_EQ(argumentText(4, argv), "/MESSAGE please ");
}

TEST(Exit, UnloadsEveryWindowRemovesTheIconAndSavesNothing)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    fx.program().ProcessCommandLine(QString());
    const QByteArray before = fx.readStore();
    fx.program().settings().holders.program->MessageIcon = 2; // an unsaved change

    fx.program().tray().MnuExit_Click();
    EXPECT_EQ(fx.process.ended, 1);
    EXPECT_FALSE(fx.program().tray().isLoaded());
    EXPECT_FALSE(fx.program().settingsForm().isVisible());
    EXPECT_FALSE(fx.program().messageForm().isVisible());
    EXPECT_EQ(fx.readStore(), before);
}

TEST(Exit, WindowsThatRefuseToUnloadStillEndTheProcess)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    fx.program().ProcessCommandLine("/MES");
    fx.program().ExitProgram();
    EXPECT_FALSE(fx.program().messageForm().isVisible());
    EXPECT_FALSE(fx.program().tray().isLoaded()) << "the tray comes last, so no icon is left";
    EXPECT_EQ(fx.process.ended, 1);
}

} // namespace
