#pragma once

#include "platform/desktop/services.h"
#include "shared/trayactions.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tockbell {

class FrmMessage;
class FrmSettings;
class ScheduleClock;
class WallTimer;
struct SettingsContext;

// The hidden main window: while loaded, the program idles in the tray with its icon, and the
// schedule and the hot key are live. Showing the settings or the notification unloads it;
// closing them loads it again.
class FrmTray : public QObject, public TrayActions {
    Q_OBJECT
public:
    // Mouse messages of the tray icon, as its event table knows them.
    enum TrayEvent : int {
        WM_MOUSEMOVE = 512,
        WM_LBUTTONUP = 514,
        WM_LBUTTONDBLCLK = 515,
        WM_RBUTTONUP = 517,
        WM_MBUTTONUP = 520,
    };

    FrmTray(SettingsContext &settings, const Services &services, WallTimer &wallTimer,
            QObject *parent = nullptr);
    ~FrmTray() override;

    // Called once the windows exist; exitProgram ends the process.
    void attach(FrmSettings *settingsForm, FrmMessage *messageForm,
                std::function<void()> exitProgram);

    bool isLoaded() const { return m_loaded; }
    void load();
    // Never refused.
    void requestUnload();

    void loadTray() override { load(); }
    void MnuOpenSettings_Click() override;
    void MnuShowMessage_Click() override;
    void MnuExit_Click();

    // What a tray event does (see TrayEvent): the left and middle buttons' releases open the
    // settings; the right button's menu is the icon's context menu (popupMenu()).
    void Form_MouseMove(int eventCode);
    // One look at the clock: when the time of day reads as the scheduled time, the notification
    // is shown as soon as the look is over (the schedule clock says when to look).
    void TTime_Timer();
    // One look at the hot key (the key state says when to look).
    void TKeys_Timer();
    // The desktop reports the hot key pressed (its own shortcut, see GlobalShortcut).
    void hotKeyActivated();

    QString tooltipText() const;
    QMenu *popupMenu() const { return m_menu.get(); }
    QAction *defaultAction() const { return m_mnuOpenSettings; }
    QSystemTrayIcon *trayIcon() const { return m_icon; }
    ScheduleClock &scheduleClock() const { return *m_schedule; }

    // The tooltip field of a tray icon takes 64 characters.
    static constexpr int kTooltipLength = 64;

protected:
    bool event(QEvent *event) override;

private:
    void AddTrayIcon();
    void removeTrayIcon();
    bool hotKeyEnabled() const;

    SettingsContext &m_settings;
    Services m_services;
    FrmSettings *m_settingsForm = nullptr;
    FrmMessage *m_messageForm = nullptr;
    std::function<void()> m_exitProgram;

    bool m_loaded = false;
    // A schedule hit waits to be shown.
    bool m_showDue = false;
    // The wall-clock second of the last hit: a notification dismissed within that second
    // stays dismissed instead of coming straight back.
    std::optional<qint64> m_lastHitSecond;
    QIcon m_programIcon;
    QSystemTrayIcon *m_icon = nullptr;
    bool m_iconCanAppear = true;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_mnuOpenSettings = nullptr;
    QAction *m_mnuShowMessage = nullptr;
    QAction *m_mnuExit = nullptr;
    ScheduleClock *m_schedule = nullptr;
};

} // namespace tockbell
