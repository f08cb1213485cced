#include "message/frmmessage.h"

#include "message/messageaccessible.h"
#include "message/messageicons.h"
#include "message/messagepanel.h"
#include "message/messageplacement.h"
#include "message/messageshape.h"
#include "platform/desktop/mdlgeneral.h"
#include "platform/desktop/mdlsound.h"
#include "platform/desktop/taskbarentry.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/label.h"
#include "platform/widgets/twips.h"
#include "platform/widgets/visibletext.h"
#include "settings/settingsio.h"
#include "shared/trayactions.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace tockbell {
namespace {

constexpr int kCornerSize = 48;

} // namespace

FrmMessage::FrmMessage(TrayActions &tray, SettingsContext &settings, const Services &services)
    : Form(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_tray(tray), m_settings(settings),
      m_services(services)
{
    installMessageAccessibility();
    // Borderless, so the title is never drawn; window lists and screen readers show it.
    setWindowTitle(QStringLiteral("Токбелл"));
    setClientSizeTwips(4560, 3480);
    auto place = [this](QWidget *w, int left, int top, int width, int height) {
        placeTwips(w, this, left, top, width, height);
    };
    // A source's picture is decoded when first needed (iconPicture); only the one shown from
    // the start is decoded at start.
    auto picture = [&](int left, bool visible) {
        auto *image = new QLabel;
        place(image, left, 240, 240, 240);
        image->setVisible(visible);
        return image;
    };

    auto source = [&](MessageIconKind kind, int left) {
        QLabel *image = picture(left, false);
        m_iconSources[static_cast<std::size_t>(kind)] = image;
        return image;
    };

    IMessageIcon = picture(240, true);
    IMessageIcon->setAccessibleName(messageIconName(MessageIconKind::Information));
    LMessageCaption = new Label(QStringLiteral("#"));
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSizeF(9);
    LMessageCaption->setFont(captionFont);
    LMessageCaption->setCharset(204);
    LMessageCaption->setForeColor(fromQColor(palette().color(QPalette::ButtonText)));
    place(LMessageCaption, 600, 240, 3735, 255);
    SMessage = new MessagePanel;
    place(SMessage, 240, 720, 4095, 2535);
    LMessage = new Label(QStringLiteral("#"));
    LMessage->setWordWrap(true);
    place(LMessage, 360, 840, 3855, 2295);
    LMessage->installEventFilter(this);
    ICritical = source(MessageIconKind::Critical, 3000);
    IExclamation = source(MessageIconKind::Exclamation, 3360);
    IQuestion = source(MessageIconKind::Question, 3720);
    IInformation = source(MessageIconKind::Information, 4080);
    IMessageIcon->setPixmap(iconPicture(MessageIconKind::Information));

    m_surfaceSize = outlineSizePixels(scaleWidthTwips(), scaleHeightTwips());
    // Before the window exists: the alpha channel is chosen when it is made.
    if (outlineNeedsAlpha())
        setAttribute(Qt::WA_TranslucentBackground);
    setBackColor(fromQColor(palette().color(QPalette::Window)));
    markLoaded();
}

FrmMessage::~FrmMessage() = default;

void FrmMessage::fillHolders(SettingsHolders &holders)
{
    holders.FrmMessage = this;
    holders.LMessage = LMessage;
    holders.LMessageCaption = LMessageCaption;
}

// As with the classic window, a new background colour erases what was drawn.
void FrmMessage::setBackColor(RgbValue color)
{
    m_backColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(color));
    setPalette(pal);
    if (!m_surface.isNull())
        m_surface.fill(toQColor(color));
}

// The surface is made when first drawn on, in the background colour: a window that is never
// shown holds none of its memory.
QImage &FrmMessage::drawingSurface()
{
    if (m_surface.isNull()) {
        m_surface = QImage(m_surfaceSize, QImage::Format_RGB32);
        m_surface.fill(toQColor(m_backColor));
    }
    return m_surface;
}

void FrmMessage::InitMessageForm()
{
    const SettingsHolders &h = m_settings.holders;
    const ProgramSettings &program = *h.program;

    // Setting the background colour clears the drawing surface in that colour, the frame of
    // the previous composition included.
    setBackColor(h.PFormColor->backColor());

    const bool rounded = h.CRoundedEffect->value() != 0;
    const int corner = rounded ? kCornerSize : 0;
    SMessage->setForm(rounded ? MessagePanel::Form::RoundedRectangle
                              : MessagePanel::Form::Rectangle);

    const QSize size = outlineSizePixels(scaleWidthTwips(), scaleHeightTwips());
    const QRegion outline = roundRectRegion(size.width(), size.height(), corner);
    paintFrame(drawingSurface(), outline, toQColor(RgbValue(program.FrameColor)));
    setMask(outline);

    LMessageCaption->setCaption(
        visibleBeginning(h.LCaptionString->caption(), LMessageCaption->size()));
    LMessage->setCaption(visibleBeginning(h.LMessageString->caption(), LMessage->size()));
    // A screen reader names the window after its caption rather than the title nobody sees.
    setAccessibleName(LMessageCaption->caption());
    setAccessibleDescription(LMessage->caption());
    SMessage->setFillColor(h.PMessageColor->backColor());

    if (const std::optional<MessageIconKind> icon = messageIconKind(program.MessageIcon)) {
        IMessageIcon->setPixmap(iconPicture(*icon));
        IMessageIcon->setAccessibleName(messageIconName(*icon));
    }

    SetTopMost(this, h.CAlwaysOnTop->value());
    ApplyTransparency(program.TransparencyLevel, h.CTransEffect->value() != 0);
    PlaySoundFile(*m_services.sound, h.LSoundString->caption(), false, h.CPlaySound->value());
    update();
}

QPixmap FrmMessage::iconPicture(MessageIconKind kind)
{
    QLabel *source = m_iconSources[static_cast<std::size_t>(kind)];
    if (!source)
        return QPixmap();
    if (source->pixmap().isNull())
        source->setPixmap(messageIconPicture(kind));
    return source->pixmap();
}

bool FrmMessage::ApplyTransparency(std::int32_t level, bool on)
{
    if (!on)
        level = 255;
    if (level < 0 || level > 255)
        return false;
    setWindowOpacity(level / 255.0);
    return true;
}

void FrmMessage::formUnload(bool &cancel)
{
    hide();
    m_tray.loadTray();
    cancel = true;
}

bool FrmMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != LMessage)
        return Form::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        LMessage_MouseDown(mouse->button(), mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        LMessage_MouseMove(mouse->buttons(), mouse->position());
        return true;
    }
    default:
        return Form::eventFilter(watched, event);
    }
}

void FrmMessage::LMessage_MouseDown(Qt::MouseButton button, const QPointF &pos)
{
    switch (button) {
    case Qt::LeftButton:
        m_dragX = float(pixelsToTwips(pos.x()));
        m_dragY = float(pixelsToTwips(pos.y()));
        m_dragging = false;
        break;
    case Qt::RightButton:
        SaveSettings(m_settings);
        requestUnload();
        break;
    case Qt::MiddleButton:
        SaveSettings(m_settings);
        requestUnload();
        m_tray.MnuOpenSettings_Click();
        break;
    default:
        break;
    }
}

void FrmMessage::LMessage_MouseMove(Qt::MouseButtons buttons, const QPointF &pos)
{
    if (buttons != Qt::LeftButton)
        return;
    if (!m_dragging) {
        m_dragging = true;
        // A drag starts from where the window is seen, which is not where Left and Top put
        // it when the showing was kept on a screen or the window manager placed it.
        const QPoint wanted(twipsToScreenPixels(leftTwips()), twipsToScreenPixels(topTwips()));
        const float seenLeft = x() == wanted.x() ? leftTwips() : float(pixelsToTwips(x()));
        const float seenTop = y() == wanted.y() ? topTwips() : float(pixelsToTwips(y()));
        m_userMoving = true;
        moveTwips(seenLeft, seenTop);
        m_userMoving = false;
    }
    const double left = double(leftTwips()) - double(m_dragX) + pixelsToTwips(pos.x());
    const double top = double(topTwips()) - double(m_dragY) + pixelsToTwips(pos.y());
    m_userMoving = true;
    moveTwips(float(left), float(top));
    m_userMoving = false;
}

QPoint FrmMessage::shownPosition(QPoint wanted) const
{
    if (m_userMoving || !LMessage)
        return wanted;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    // The message text is what the user drags the window by.
    return placeOnScreens(wanted, size(), LMessage->geometry(), screens);
}

void FrmMessage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SaveSettings(m_settings);
        requestUnload();
        break;
    case Qt::Key_Backspace:
        requestUnload();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void FrmMessage::showEvent(QShowEvent *event)
{
    if (!event->spontaneous()) {
        // The screens may have changed since the position was set.
        moveTwips(leftTwips(), topTwips());
        m_dragging = false;
        // A notification, not a window to switch to.
        keepOffTaskbar(this);
    }
    Form::showEvent(event);
    // The window takes no focus, so nothing else would make a screen reader read it out.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void FrmMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawSurface(painter, drawingSurface(), mask(), testAttribute(Qt::WA_TranslucentBackground));
}

} // namespace tockbell
