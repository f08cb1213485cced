#include "app/mdlmain.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "tray/frmtray.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <cstddef>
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

// A later start's /SET or /MES: the tray's action while idle; with a window open, only that
// window comes forward (an unsaved edit in the dialog survives, nothing else is shown).
TEST(SecondStart, ActsLikeTheMenuWhileIdleAndOnlyRaisesAnOpenWindow)
{
    struct Case {
        const char *startedWith;
        InstanceRequest request;
        Outcome outcome;
    } cases[] = {
        {"", InstanceRequest::OpenSettings, Outcome::Settings},
        {"", InstanceRequest::ShowMessage, Outcome::Message},
        {"/SET", InstanceRequest::OpenSettings, Outcome::Settings},
        {"/SET", InstanceRequest::ShowMessage, Outcome::Settings},
        {"/MES", InstanceRequest::OpenSettings, Outcome::Message},
        {"/MES", InstanceRequest::ShowMessage, Outcome::Message},
    };
    for (const Case &c : cases) {
        ProgramFixture fx;
        fx.startWithDefaults();
        fx.program().ProcessCommandLine(QString::fromUtf8(c.startedWith));
        Label &time = *fx.program().settings().holders.LMessageTime;
        time.setCaption("07:30:00"); // never saved
        fx.program().secondStartRequest(c.request);
        const bool idle = *c.startedWith == '\0';
        EXPECT_FALSE(fx.program().tray().isLoaded()) << c.startedWith;
        EXPECT_EQ(fx.program().settingsForm().isVisible(), c.outcome == Outcome::Settings)
            << c.startedWith;
        EXPECT_EQ(fx.program().messageForm().isVisible(), c.outcome == Outcome::Message)
            << c.startedWith;
        // The action reads the store again; a raise leaves the dialog as the user left it.
        EXPECT_EQ(time.caption(), idle ? "12:00:00" : "07:30:00") << c.startedWith;
        EXPECT_EQ(fx.process.ended, 0);
        EXPECT_TRUE(fx.messageBox.shown.empty());
    }
}

TEST(SecondStart, UnderAModalWindowNothingNewOpens)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    fx.program().ProcessCommandLine("/SET");
    FrmSettings &settings = fx.program().settingsForm();
    bool messageShown = true;
    QWidget *modalAfter = nullptr;
    QTimer::singleShot(0, [&] {
        fx.program().secondStartRequest(InstanceRequest::ShowMessage);
        messageShown = fx.program().messageForm().isVisible();
        modalAfter = QApplication::activeModalWidget();
        settings.frmAbout().requestUnload();
    });
    settings.frmAbout().showModal();
    EXPECT_FALSE(messageShown);
    EXPECT_EQ(modalAfter, &settings.frmAbout());
    EXPECT_TRUE(settings.isVisible());
}

// The box that says the stored settings could not be read is modal and comes while the tray is
// still loaded (the tray action reads the store first): a later start's request then brings the
// box forward and starts nothing beneath it.
TEST(SecondStart, WhileTheLoadFailureBoxIsOpenNothingNewOpens)
{
    for (const InstanceRequest request :
         {InstanceRequest::OpenSettings, InstanceRequest::ShowMessage}) {
        SCOPED_TRACE(int(request));
        ProgramFixture fx;
        fx.startWithDefaults();
        fx.program().ProcessCommandLine(QString());
        ASSERT_TRUE(QFile::remove(fx.storePath()));
        bool trayLoaded = false;
        bool somethingOpened = true;
        std::size_t boxes = 0;
        QWidget *modalAfter = nullptr;
        QDialog box;
        int runs = 0;
        // As the real box does, it runs its own event loop; the request arrives in it.
        fx.messageBox.whileShown = [&] {
            if (runs++ > 0)
                return;
            QTimer::singleShot(0, &box, [&] {
                trayLoaded = fx.program().tray().isLoaded();
                fx.program().secondStartRequest(request);
                somethingOpened = fx.program().settingsForm().isVisible() ||
                                  fx.program().messageForm().isVisible();
                boxes = fx.messageBox.shown.size();
                modalAfter = QApplication::activeModalWidget();
                box.reject();
            });
            box.exec();
        };
        fx.program().tray().MnuOpenSettings_Click();
        ASSERT_EQ(runs, 1);
        ASSERT_TRUE(trayLoaded) << "the box came after the tray was unloaded";
        EXPECT_FALSE(somethingOpened);
        EXPECT_EQ(boxes, 1u);
        EXPECT_EQ(modalAfter, &box);
        EXPECT_EQ(fx.process.ended, 1);
    }
}

} // namespace
