#include "tray/frmtray.h"

#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/globalshortcut.h"
#include "platform/desktop/keystate.h"
#include "platform/desktop/trayrelease.h"
#include "platform/desktop/walltimer.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/label.h"
#include "settings/settingsio.h"
#include "shared/programicon.h"
#include "tray/leftbuttonmenu.h"
#include "tray/schedule.h"
#include "tray/scheduleclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <utility>

namespace tockbell {
namespace {

// Posted by the schedule's tick on a hit; the tray shows the notification when it arrives.
QEvent::Type scheduleHitEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// The tray event a click on the icon stands for. Qt reports a click once its button is up again
// (actOnButtonRelease on an XEmbed tray; a StatusNotifierItem host reports releases itself).
int trayEventOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return FrmTray::WM_LBUTTONUP;
    case QSystemTrayIcon::MiddleClick:
        return FrmTray::WM_MBUTTONUP;
    case QSystemTrayIcon::DoubleClick:
        return FrmTray::WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        return FrmTray::WM_RBUTTONUP;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return FrmTray::WM_MOUSEMOVE;
}

} // namespace

FrmTray::FrmTray(SettingsContext &settings, const Services &services, WallTimer &wallTimer,
                 QObject *parent)
    : QObject(parent), m_settings(settings), m_services(services), m_programIcon(programIcon()),
      m_menu(std::make_unique<QMenu>())
{
    // One icon object for the whole run, shown and hidden: XEmbed trays keep an empty socket
    // for every icon that is deleted and made anew.
    m_icon = new QSystemTrayIcon(m_programIcon, this);
    // WORKAROUND: the icon takes a StatusNotifierItem host only when one is there as it is made,
    // and without one Qt falls back to XEmbed, which it watches for through the X11 platform
    // alone: showing it on Wayland then only warns "No such signal
    // QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)". Such an icon never appears.
    m_iconCanAppear = !QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                      QSystemTrayIcon::isSystemTrayAvailable();
    // Clicks on the icon count when the button comes up again.
    actOnButtonRelease(m_icon);

    m_mnuOpenSettings = m_menu->addAction(QStringLiteral("&Открыть настройки"));
    m_mnuShowMessage = m_menu->addAction(QStringLiteral("&Просмотреть сообщение"));
    m_menu->addSeparator();
    m_mnuExit = m_menu->addAction(QStringLiteral("&Выйти"));
    m_menu->setDefaultAction(m_mnuOpenSettings);
    chooseWithLeftButtonOnly(m_menu.get());
    m_icon->setContextMenu(m_menu.get());

    // Queued: the actions hide the icon, which must not happen inside the icon's own event.
    // An entry chosen just as the tray went (the schedule hit) does nothing.
    const auto entry = [this](void (FrmTray::*handler)()) {
        return [this, handler] {
            if (m_loaded)
                (this->*handler)();
        };
    };
    connect(m_mnuOpenSettings, &QAction::triggered, this, entry(&FrmTray::MnuOpenSettings_Click),
            Qt::QueuedConnection);
    connect(m_mnuShowMessage, &QAction::triggered, this, entry(&FrmTray::MnuShowMessage_Click),
            Qt::QueuedConnection);
    connect(m_mnuExit, &QAction::triggered, this, entry(&FrmTray::MnuExit_Click),
            Qt::QueuedConnection);
    connect(
        m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { Form_MouseMove(trayEventOf(reason)); },
        Qt::QueuedConnection);

    m_schedule = new ScheduleClock(
        *m_services.clock, wallTimer, [this] { return m_settings.holders.LMessageTime->caption(); },
        [this] { TTime_Timer(); }, this);

    if (m_services.keys)
        connect(m_services.keys, &KeyState::keyActivity, this, &FrmTray::TKeys_Timer);
    if (m_services.shortcut)
        connect(m_services.shortcut, &GlobalShortcut::activated, this, &FrmTray::hotKeyActivated);
}

FrmTray::~FrmTray() = default;

void FrmTray::attach(FrmSettings *settingsForm, FrmMessage *messageForm,
                     std::function<void()> exitProgram)
{
    m_settingsForm = settingsForm;
    m_messageForm = messageForm;
    m_exitProgram = std::move(exitProgram);
}

void FrmTray::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    AddTrayIcon();
    if (m_services.keys)
        m_services.keys->setWatching(hotKeyEnabled());
    m_schedule->start();
    // The first tick of the hot key: keys still held when a window closes count at once.
    TKeys_Timer();
}

void FrmTray::requestUnload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_showDue = false;
    m_schedule->stop();
    if (m_services.keys)
        m_services.keys->setWatching(false);
    removeTrayIcon();
    // The menu belongs to the icon: hiding the icon leaves it open and live otherwise.
    m_menu->hide();
}

QString FrmTray::tooltipText() const
{
    const QString text = QStringLiteral("Токбелл (назначено на ") +
                         m_settings.holders.LMessageTime->caption() + QStringLiteral(")");
    return text.left(kTooltipLength);
}

void FrmTray::AddTrayIcon()
{
    m_icon->setToolTip(tooltipText());
    if (m_iconCanAppear)
        m_icon->show();
}

void FrmTray::removeTrayIcon()
{
    m_icon->hide();
}

void FrmTray::Form_MouseMove(int eventCode)
{
    if (!m_loaded)
        return;
    switch (eventCode) {
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        MnuOpenSettings_Click();
        break;
    default:
        // WM_RBUTTONUP as well: the menu is the icon's context menu, which the tray shows at the
        // pointer itself (Qt on an XEmbed tray, the host of a StatusNotifierItem, which draws
        // it from Qt's copy on the bus); a second one must not open.
        break;
    }
}

bool FrmTray::hotKeyEnabled() const
{
    return m_settings.holders.CHotKeys->value() != 0;
}

void FrmTray::TTime_Timer()
{
    const QDateTime now = m_services.clock->now();
    const qint64 second = now.toSecsSinceEpoch();
    if (m_showDue || m_lastHitSecond == second ||
        !schedule::matches(now, m_settings.holders.LMessageTime->caption()))
        return;
    m_lastHitSecond = second;
    // Acted on once the schedule clock's look has returned, ahead of anything else waiting: a
    // menu entry chosen in the same moment then finds the tray gone.
    m_showDue = true;
    QCoreApplication::postEvent(this, new QEvent(scheduleHitEvent()), Qt::HighEventPriority);
}

bool FrmTray::event(QEvent *event)
{
    if (event->type() != scheduleHitEvent())
        return QObject::event(event);
    if (std::exchange(m_showDue, false) && m_loaded)
        MnuShowMessage_Click();
    return true;
}

void FrmTray::TKeys_Timer()
{
    if (!m_loaded || !hotKeyEnabled() || !m_services.keys)
        return;
    KeyState &keys = *m_services.keys;
    const bool control = keys.keyState(VK_CONTROL) != 0;
    const bool shift = keys.keyState(VK_SHIFT) != 0;
    const bool f1 = keys.keyState(VK_F1) != 0;
    if (control && shift && f1)
        MnuOpenSettings_Click();
}

void FrmTray::hotKeyActivated()
{
    // The same guard as the key poll: when both see one press, the first one to arrive
    // unloads the tray and the other finds it unloaded.
    if (!m_loaded || !hotKeyEnabled())
        return;
    MnuOpenSettings_Click();
}

void FrmTray::MnuOpenSettings_Click()
{
    if (!LoadSettings(m_settings))
        return;
    m_settingsForm->InitSettingsForm();
    m_settingsForm->showModeless();
    m_settingsForm->bringToForeground();
    requestUnload();
}

void FrmTray::MnuShowMessage_Click()
{
    if (!LoadSettings(m_settings))
        return;
    m_messageForm->InitMessageForm();
    m_messageForm->showModeless();
    m_messageForm->bringToForeground();
    requestUnload();
}

void FrmTray::MnuExit_Click()
{
    m_settingsForm->showModeless();
    m_exitProgram();
}

} // namespace tockbell
