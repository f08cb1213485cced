#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/syscolor.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>
#include <map>

using namespace tockbell;
using tockbell::test::ProgramFixture;

namespace {

TEST(SystemColours, ContrastIsMeasuredAsWcagDoes)
{
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// The defaults of a first start under a theme: the window colour with the caption's text and
// the frame, the message colour with the message text, each pair readable.
TEST(SystemColours, TheDefaultColoursThatGoTogetherReadUnderLightDarkAndHighContrastThemes)
{
    using Roles = std::map<QPalette::ColorRole, QColor>;
    const Roles darkGtk = {
        {QPalette::Window, QColor(0x32, 0x32, 0x32)},
        {QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0)},
        {QPalette::Base, QColor(0x24, 0x24, 0x24)},
        {QPalette::Text, QColor(0xF0, 0xF0, 0xF0)},
        {QPalette::Button, QColor(0x32, 0x32, 0x32)},
        {QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0)},
    };
    struct Case {
        const char *name;
        Roles roles; // set over Qt's own light colours
        RgbValue form;
        RgbValue message;
    } cases[] = {
        {"Qt's own light colours", {}, 0x00DCFFFF, 0x00FFFFFF},
        // Qt's GTK theme with Adwaita:dark: its tooltip stays Qt's light yellow, the caption's
        // button text is light.
        {"dark GTK theme", darkGtk, 0x00323232, 0x00242424},
        {"high contrast, white on black",
         {{QPalette::Window, Qt::black},
          {QPalette::WindowText, Qt::white},
          {QPalette::Base, Qt::black},
          {QPalette::Text, Qt::white},
          {QPalette::Button, Qt::black},
          {QPalette::ButtonText, Qt::white}},
         0x00000000,
         0x00000000},
        {"high contrast, black on white with yellow tooltips",
         {{QPalette::Window, Qt::white},
          {QPalette::Button, Qt::white},
          {QPalette::ToolTipBase, Qt::yellow},
          {QPalette::ToolTipText, Qt::black}},
         0x0000FFFF,
         0x00FFFFFF},
        {"dark tooltips on light buttons",
         {{QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3B)},
          {QPalette::ToolTipText, QColor(0xEF, 0xF0, 0xF1)}},
         0x00EFEFEF,
         0x00FFFFFF},
        {"text field colours that do not read",
         {{QPalette::Text, QColor(0xEE, 0xEE, 0xEE)}},
         0x00DCFFFF,
         0x00EFEFEF},
    };
    const QPalette original = QApplication::palette();
    for (const Case &c : cases) {
        QPalette theme = original;
        for (const auto &[role, colour] : c.roles)
            theme.setColor(role, colour);
        QApplication::setPalette(theme);
        {
            ProgramFixture fx;
            fx.startWithDefaults();
            const RgbValue form = fx.program().settingsForm().PFormColor->backColor();
            const RgbValue message = fx.program().settingsForm().PMessageColor->backColor();
            const auto text =
                fx.program().programSettings().MessageFont[FontColorElement].toInt32();
            ASSERT_TRUE(text) << c.name;
            const RgbValue frame = RgbValue(fx.program().programSettings().FrameColor);
            const RgbValue caption = fx.program().messageForm().LMessageCaption->foreColor();
            EXPECT_EQ(form, c.form) << c.name;
            EXPECT_EQ(message, c.message) << c.name;
            EXPECT_GE(contrastRatio(toQColor(form), toQColor(caption)), 4.5) << c.name;
            EXPECT_GE(contrastRatio(toQColor(form), toQColor(frame)), 4.5) << c.name;
            EXPECT_GE(contrastRatio(toQColor(message), toQColor(RgbValue(*text))), 4.5) << c.name;
        }
        QApplication::setPalette(original);
    }
}

} // namespace
