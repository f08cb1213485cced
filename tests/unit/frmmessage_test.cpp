#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "message/messagepanel.h"
#include "message/messageshape.h"
#include "platform/storage/inifile.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "support/windowflags.h"
#include "tray/frmtray.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tockbell {
namespace {

using test::ProgramFixture;

class Message {
public:
    Message()
    {
        fx.startWithDefaults();
        fx.sound.requests.clear();
    }

    FrmMessage &form() { return fx.program().messageForm(); }
    SettingsHolders &holders() { return fx.program().settings().holders; }
    ProgramSettings &program() { return fx.program().programSettings(); }
    // The show-message action of the tray, as the menu runs it.
    void show() { fx.program().tray().MnuShowMessage_Click(); }

    std::optional<QString> stored(const char *key) const
    {
        const auto doc = IniDocument::parse(fx.readStore());
        if (!doc)
            return std::nullopt;
        return doc->value(QStringLiteral("General"), QString::fromLatin1(key));
    }

    ProgramFixture fx;
};

QRgb pixelOf(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0x00ffffff;
}

void sendMouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               QPoint pos)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

TEST(MessageComposition, OutlineFramePanelAndBackgroundFollowTheSettings)
{
    Message m;
    m.holders().PFormColor->setBackColor(0x0000ff);
    m.holders().PMessageColor->setBackColor(0x00ff00);
    m.program().FrameColor = 0xff0000;
    m.holders().CRoundedEffect->setValue(1);
    m.form().InitMessageForm();

    EXPECT_EQ(m.form().size(), QSize(304, 232));
    EXPECT_EQ(m.form().mask(), roundRectRegion(304, 232, 48));
    EXPECT_EQ(m.form().SMessage->form(), MessagePanel::Form::RoundedRectangle);
    QImage shot = m.form().grab().toImage();
    EXPECT_EQ(pixelOf(shot, 152, 0), qRgb(0, 0, 0xff) & 0xffffff); // frame
    EXPECT_EQ(pixelOf(shot, 19, 0), qRgb(0, 0, 0xff) & 0xffffff);
    EXPECT_EQ(pixelOf(shot, 8, 100), qRgb(0xff, 0, 0) & 0xffffff);  // window
    EXPECT_EQ(pixelOf(shot, 20, 100), qRgb(0, 0xff, 0) & 0xffffff); // panel margin
    EXPECT_EQ(pixelOf(shot, 16, 48), qRgb(0xff, 0, 0) & 0xffffff);  // panel's rounded corner

    // Clearing the effect makes both plain; the old curved frame is erased.
    m.holders().CRoundedEffect->setValue(0);
    m.holders().PFormColor->setBackColor(0x00ffff);
    m.form().InitMessageForm();
    EXPECT_EQ(m.form().mask(), QRegion(0, 0, 304, 232));
    EXPECT_EQ(m.form().SMessage->form(), MessagePanel::Form::Rectangle);
    shot = m.form().grab().toImage();
    EXPECT_EQ(pixelOf(shot, 0, 0), qRgb(0, 0, 0xff) & 0xffffff);
    EXPECT_EQ(pixelOf(shot, 303, 231), qRgb(0, 0, 0xff) & 0xffffff);
    EXPECT_EQ(pixelOf(shot, 7, 7), qRgb(0xff, 0xff, 0) & 0xffffff);
    EXPECT_EQ(pixelOf(shot, 16, 48), qRgb(0, 0xff, 0) & 0xffffff);

    // A greyed box counts as on.
    m.holders().CRoundedEffect->setValue(2);
    m.form().InitMessageForm();
    EXPECT_EQ(m.form().mask(), roundRectRegion(304, 232, 48));
}

TEST(MessageComposition, TextsComeFromTheSettingsAndNothingIsMovedOrResized)
{
    Message m;
    const QRect caption = m.form().LMessageCaption->geometry();
    const QRect message = m.form().LMessage->geometry();
    m.holders().LCaptionString->setCaption(QStringLiteral("Обед"));
    m.holders().LMessageString->setCaption(QString(3000, QLatin1Char('w')) + QStringLiteral(" x"));
    m.form().moveTwips(1500, 900);
    m.form().InitMessageForm();
    EXPECT_EQ(m.form().LMessageCaption->text(), QStringLiteral("Обед"));
    EXPECT_TRUE(m.form().LMessage->text().startsWith(QStringLiteral("wwww")));
    EXPECT_EQ(m.form().LMessageCaption->geometry(), QRect(40, 16, 249, 17));
    EXPECT_EQ(caption, QRect(40, 16, 249, 17));
    EXPECT_EQ(message, QRect(24, 56, 257, 153));
    EXPECT_EQ(m.form().LMessage->geometry(), message);
    EXPECT_EQ(m.form().SMessage->geometry(), QRect(16, 48, 273, 169));
    EXPECT_EQ(m.form().size(), QSize(304, 232));
    EXPECT_EQ(m.form().leftTwips(), 1500.0f);
    EXPECT_EQ(m.form().topTwips(), 900.0f);
    EXPECT_FALSE(m.form().isVisible());
}

TEST(MessageComposition, HostileTextsAreShownInPartAndKeptWhole)
{
    Message m;
    const QString huge = QString(1 << 20, QLatin1Char('a'));
    const QString emoji = QStringLiteral("a") + QString::fromUtf8("😀").repeated(1 << 19);
    const QString odd = QString::fromUtf8("שלום עולם \u202e abc\u0000\u0007\t\r\n\u0301 مرحبا");
    for (const QString &text : {huge, emoji, odd}) {
        m.holders().LCaptionString->setCaption(text);
        m.holders().LMessageString->setCaption(text);
        m.form().InitMessageForm();
        for (const QLabel *label : {static_cast<QLabel *>(m.form().LMessage),
                                    static_cast<QLabel *>(m.form().LMessageCaption)}) {
            const QString shown = label->text();
            EXPECT_TRUE(text.startsWith(shown));
            EXPECT_LT(shown.size(), 100000);
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_FALSE(shown.back().isHighSurrogate());
        }
        EXPECT_EQ(m.holders().LMessageString->caption(), text);
        EXPECT_FALSE(m.form().grab().isNull());
    }
}

// The leftmost and rightmost columns of the message label that hold text, on white.
std::pair<int, int> inkColumns(Message &m, const QString &text)
{
    m.holders().PFormColor->setBackColor(0xffffff);
    m.holders().PMessageColor->setBackColor(0xffffff);
    m.form().LMessage->setForeColor(0);
    m.holders().LMessageString->setCaption(text);
    m.form().InitMessageForm();
    const QImage image = m.form().LMessage->grab().toImage();
    int left = -1;
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(MessageComposition, CharactersThatTakeNoRoomDoNotHideTheTextAfterThem)
{
    const QString seen = QStringLiteral("ВИДНО");
    struct Case {
        const char *name;
        QString text;
        QString alike; // shows the same columns
    };
    const Case cases[] = {
        {"zero-width spaces", QString(3000, QChar(0x200B)) + seen, seen},
        {"accents on one letter", QStringLiteral("А") + QString(3000, QChar(0x0301)) + seen,
         QStringLiteral("А\u0301") + seen},
        {"accents below one letter", QStringLiteral("А") + QString(3000, QChar(0x0316)) + seen,
         QStringLiteral("А\u0316") + seen},
        {"format characters", QString(20000, QChar(0x2060)) + QString(20000, QChar(0x200D)) + seen,
         seen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        const auto expected = inkColumns(m, c.alike);
        const auto shown = inkColumns(m, c.text);
        EXPECT_EQ(m.form().LMessage->text(), c.text);
        ASSERT_GE(expected.first, 0);
        EXPECT_NEAR(shown.first, expected.first, 1);
        EXPECT_NEAR(shown.second, expected.second, 1);
    }
}

TEST(MessageComposition, IconFollowsMessageIconAndOtherValuesKeepThePrevious)
{
    struct Case {
        std::vector<int> values;
        QLabel *FrmMessage::*expected; // null: empty picture
    };
    const Case cases[] = {
        {{1}, &FrmMessage::ICritical},
        {{2}, &FrmMessage::IExclamation},
        {{3}, &FrmMessage::IQuestion},
        {{4}, &FrmMessage::IInformation},
        {{0}, nullptr},
        {{7}, &FrmMessage::IInformation},
        {{-1}, &FrmMessage::IInformation},
        {{2, 7}, &FrmMessage::IExclamation},
        {{2, -1}, &FrmMessage::IExclamation},
        {{0, 5}, nullptr},
        {{3, 0, 4}, &FrmMessage::IInformation},
    };
    for (const Case &c : cases) {
        Message m;
        FrmMessage &f = m.form();
        const QRect captionBefore = f.LMessageCaption->geometry();
        for (int value : c.values) {
            m.program().MessageIcon = value;
            f.InitMessageForm();
        }
        const QImage shown = f.IMessageIcon->pixmap().toImage();
        if (c.expected) {
            EXPECT_EQ(shown, (f.*c.expected)->pixmap().toImage()) << c.values.back();
        } else {
            EXPECT_TRUE(f.IMessageIcon->pixmap().isNull()) << c.values.back();
        }
        EXPECT_TRUE(f.IMessageIcon->isVisibleTo(&f));
        EXPECT_EQ(f.IMessageIcon->geometry(), QRect(16, 16, 16, 16));
        EXPECT_EQ(f.LMessageCaption->geometry(), captionBefore);
    }

    // The table means something only when the four pictures differ.
    Message m;
    QImage pictures[4];
    for (int i = 0; i < 4; ++i) {
        m.program().MessageIcon = i + 1;
        m.form().InitMessageForm();
        pictures[i] = m.form().IMessageIcon->pixmap().toImage();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pictures[i].size(), QSize(16, 16));
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
    }
    EXPECT_FALSE(m.form().ICritical->isVisibleTo(&m.form()));
}

TEST(MessageTransparency, AlphaRules)
{
    struct Case {
        bool on;
        int level;
        bool result;
        int alpha;
    };
    // The alpha before each case is 100.
    const Case cases[] = {
        {true, 192, true, 192},  {true, 0, true, 0},      {true, 255, true, 255},
        {false, 192, true, 255}, {false, 256, true, 255}, {false, -1, true, 255},
        {true, 256, false, 100}, {true, -1, false, 100},  {true, INT32_MIN, false, 100},
    };
    Message m;
    for (const Case &c : cases) {
        ASSERT_TRUE(m.form().ApplyTransparency(100, true));
        EXPECT_EQ(m.form().ApplyTransparency(c.level, c.on), c.result) << c.level;
        EXPECT_EQ(qRound(m.form().windowOpacity() * 255), c.alpha) << c.on << " " << c.level;
    }
}

TEST(MessageTransparency, EachCompositionSetsTheOpacityAndABadLevelKeepsThePrevious)
{
    Message m;
    m.holders().CTransEffect->setValue(2);
    m.program().TransparencyLevel = 192;
    m.form().InitMessageForm();
    EXPECT_EQ(qRound(m.form().windowOpacity() * 255), 192);
    m.program().TransparencyLevel = 256;
    m.form().InitMessageForm();
    EXPECT_EQ(qRound(m.form().windowOpacity() * 255), 192);
    m.holders().CTransEffect->setValue(0);
    m.form().InitMessageForm();
    EXPECT_EQ(qRound(m.form().windowOpacity() * 255), 255);
}

TEST(MessageComposition, OnTopFollowsTheCheckStateAndGreyedChangesNothing)
{
    Message m;
    const std::pair<int, bool> steps[] = {{1, true}, {2, true}, {0, false}, {2, false}, {1, true}};
    for (const auto &[state, onTop] : steps) {
        m.holders().CAlwaysOnTop->setValue(state);
        m.form().InitMessageForm();
        EXPECT_EQ(test::isTopMost(&m.form()), onTop) << state;
    }
}

TEST(MessageComposition, SoundIsPlayedOnceOrStopped)
{
    struct Case {
        int play;
        std::optional<QString> file;
    };
    const QString path = QStringLiteral("/nowhere/bell.wav");
    for (const Case &c : {Case{0, std::nullopt}, Case{1, path}, Case{2, path}}) {
        Message m;
        m.holders().LSoundString->setCaption(path);
        m.holders().CPlaySound->setValue(c.play);
        m.fx.sound.requests.clear();
        m.form().InitMessageForm();
        ASSERT_EQ(m.fx.sound.requests.size(), 1u) << c.play;
        EXPECT_EQ(m.fx.sound.requests[0].file, c.file);
        // Once, and not over a sound that still plays.
        EXPECT_EQ(m.fx.sound.requests[0].flags, SND_NOSTOP);
    }
}

TEST(MessageDrag, LeftDragMovesByThePointerMovementOnly)
{
    Message m;
    m.show();
    FrmMessage &f = m.form();
    Label *text = f.LMessage;
    f.moveTwips(3000, 600);

    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(text, QPoint(13, 27));
    EXPECT_EQ(f.leftTwips(), 3000.0f - 150 + 195);
    EXPECT_EQ(f.topTwips(), 600.0f - 300 + 405);
    // The event is in the label's coordinates, so an event that did not see the move moves
    // the window again.
    QTest::mouseMove(text, QPoint(13, 27));
    EXPECT_EQ(f.leftTwips(), 3090.0f);
    EXPECT_EQ(f.topTwips(), 810.0f);

    sendMouse(text, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
              QPoint(40, 40));
    sendMouse(text, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton,
              QPoint(40, 40));
    EXPECT_EQ(f.leftTwips(), 3090.0f);
    EXPECT_EQ(f.topTwips(), 810.0f);
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(13, 27));
    sendMouse(text, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(50, 50));
    EXPECT_EQ(f.leftTwips(), 3090.0f);

    // Pressing elsewhere on the window sets no drag point and moves nothing.
    for (QWidget *other : {static_cast<QWidget *>(f.LMessageCaption),
                           static_cast<QWidget *>(f.SMessage), static_cast<QWidget *>(&f)}) {
        sendMouse(other, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(2, 3));
        sendMouse(other, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(30, 30));
        sendMouse(other, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(30, 30));
    }
    EXPECT_EQ(f.leftTwips(), 3090.0f);
    EXPECT_EQ(f.topTwips(), 810.0f);

    // The drag point belongs to the window and outlives the showing.
    f.requestUnload();
    m.show();
    f.moveTwips(3000, 600);
    sendMouse(text, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(11, 21));
    EXPECT_EQ(f.leftTwips(), 3015.0f);
    EXPECT_EQ(f.topTwips(), 615.0f);
}

// Replaces a value of the store's [General] section.
void setStored(Message &m, const char *key, const QString &value)
{
    QString text = QString::fromUtf8(m.fx.readStore());
    const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(QLatin1String(key)));
    ASSERT_TRUE(text.contains(line)) << key;
    text.replace(line, QLatin1String(key) + QLatin1Char('=') + value);
    m.fx.writeStore(text.toUtf8());
}

TEST(MessagePosition, ShownWhereStoredWhileItCanBeDraggedElseOnTheScreenAndKeptAsStored)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize window(304, 232);
    const auto twips = [](int pixels) { return QString::number(pixels * 15); };
    struct Case {
        QString left;
        QString top;
        QPoint shown;
    };
    const Case cases[] = {
        // Dropped partly past an edge, the text (the drag handle) mostly on the screen.
        {twips(screen.right() + 1 - window.width() + 33),
         QStringLiteral("255"),
         {screen.right() + 1 - window.width() + 33, 17}},
        {QStringLiteral("-2280"), QStringLiteral("4500"), {-152, 300}},
        // Too little of the text on the screen: the whole window on it.
        {QStringLiteral("-2295"), QStringLiteral("4500"), {screen.left(), 300}},
        {QStringLiteral("123456"),
         QStringLiteral("255"),
         {screen.right() + 1 - window.width(), 17}},
        {QStringLiteral("-98765"), QStringLiteral("-1e+30"), {screen.left(), screen.top()}},
        {QStringLiteral("3000"),
         QStringLiteral("98765"),
         {200, screen.bottom() + 1 - window.height()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.left + QLatin1Char(' ') + c.top).toStdString());
        Message m;
        setStored(m, "FormLeft", c.left);
        setStored(m, "FormTop", c.top);
        m.show();
        FrmMessage &f = m.form();
        ASSERT_TRUE(f.isVisible());
        EXPECT_EQ(f.pos(), c.shown);
        EXPECT_TRUE(screen.contains(f.LMessage->geometry().translated(f.pos()).center()));
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(m.stored("FormLeft"), std::optional(c.left));
        EXPECT_EQ(m.stored("FormTop"), std::optional(c.top));
    }
}

TEST(MessagePosition, OnlyTheUsersDragChangesTheStoredPosition)
{
    Message m;
    setStored(m, "FormLeft", QStringLiteral("7000.25"));
    setStored(m, "FormTop", QStringLiteral("6007"));
    m.show();
    FrmMessage &f = m.form();
    ASSERT_EQ(f.pos(), QPoint(467, 400));
    // A window manager's move, as when it keeps a window away from a panel.
    f.move(480, 390);
    EXPECT_EQ(f.leftTwips(), 7000.25f);
    EXPECT_EQ(f.topTwips(), 6007.0f);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(m.stored("FormLeft"), std::optional(QStringLiteral("7000.25")));
    EXPECT_EQ(m.stored("FormTop"), std::optional(QStringLiteral("6007")));

    // A drag starts from where the window is seen and moves it with the pointer.
    m.show();
    f.move(480, 390);
    QTest::mousePress(f.LMessage, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(f.LMessage, QPoint(13, 27));
    EXPECT_EQ(f.pos(), QPoint(483, 397));
    QTest::mouseRelease(f.LMessage, Qt::LeftButton, {}, QPoint(13, 27));
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(m.stored("FormLeft"), std::optional(QStringLiteral("7245")));
    EXPECT_EQ(m.stored("FormTop"), std::optional(QStringLiteral("5955")));
}

enum class After { StaysUp, Closes, ClosesAndOpensSettings };

struct Dismissal {
    const char *name;
    std::function<void(FrmMessage &)> act;
    After after;
    bool saves;
};

TEST(MessageDismissal, KeysAndButtons)
{
    auto key = [](Qt::Key k) { return [k](FrmMessage &f) { QTest::keyClick(&f, k); }; };
    auto press = [](Qt::MouseButton b) {
        return [b](FrmMessage &f) {
            sendMouse(f.LMessage, QEvent::MouseButtonPress, b, b, QPoint(5, 5));
        };
    };
    const Dismissal cases[] = {
        {"Escape", key(Qt::Key_Escape), After::Closes, true},
        {"Return", key(Qt::Key_Return), After::Closes, true},
        {"Enter", key(Qt::Key_Enter), After::Closes, true},
        {"Backspace", key(Qt::Key_Backspace), After::Closes, false},
        {"A", key(Qt::Key_A), After::StaysUp, false},
        {"Space", key(Qt::Key_Space), After::StaysUp, false},
        {"Left", key(Qt::Key_Left), After::StaysUp, false},
        {"F4", key(Qt::Key_F4), After::StaysUp, false},
        {"right button", press(Qt::RightButton), After::Closes, true},
        {"middle button", press(Qt::MiddleButton), After::ClosesAndOpensSettings, true},
        {"left button", press(Qt::LeftButton), After::StaysUp, false},
        {"back button", press(Qt::BackButton), After::StaysUp, false},
    };
    for (const Dismissal &c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        m.show();
        FrmMessage &f = m.form();
        ASSERT_TRUE(f.isVisible());
        ASSERT_FALSE(m.fx.program().tray().isLoaded());
        const std::optional<QString> leftBefore = m.stored("FormLeft");
        ASSERT_TRUE(leftBefore.has_value());
        f.moveTwips(1500, 2250);

        c.act(f);

        EXPECT_EQ(f.isVisible(), c.after == After::StaysUp);
        EXPECT_EQ(m.fx.program().settingsForm().isVisible(),
                  c.after == After::ClosesAndOpensSettings);
        EXPECT_EQ(m.fx.program().tray().isLoaded(), c.after == After::Closes);
        EXPECT_EQ(m.stored("FormLeft"),
                  c.saves ? std::optional(QStringLiteral("1500")) : leftBefore);
        if (c.saves) {
            EXPECT_EQ(m.stored("FormTop"), std::optional(QStringLiteral("2250")));
        }
    }
}

TEST(MessageDismissal, NextShowingIsWhereSavedNotWhereDropped)
{
    Message m;
    FrmMessage &f = m.form();
    m.show();
    const float defaultLeft = f.leftTwips();
    f.moveTwips(1500, 2250);
    QTest::keyClick(&f, Qt::Key_Backspace);
    m.show();
    EXPECT_EQ(f.leftTwips(), defaultLeft);
    EXPECT_EQ(f.topTwips(), 255.0f);

    f.moveTwips(1500, 2250);
    QTest::keyClick(&f, Qt::Key_Escape);
    m.show();
    EXPECT_EQ(f.leftTwips(), 1500.0f);
    EXPECT_EQ(f.topTwips(), 2250.0f);
}

} // namespace
} // namespace tockbell
