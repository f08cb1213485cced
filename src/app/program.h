#pragma once

#include "platform/desktop/instancechannel.h"
#include "platform/desktop/services.h"
#include "settings/holders.h"
#include "settings/settingsio.h"

#include <QString>
#include <memory>
#include <optional>

namespace tockbell {

class FrmMessage;
class FrmSettings;
class FrmTray;
class SettingsStore;
class WallTimer;

// The switch an argument text selects: its first four characters, upper-cased, are "/SET" or
// "/MES". Nothing for any other text.
std::optional<InstanceRequest> recognisedSwitch(const QString &argumentText);

// Everything one run of the program holds: the store, the settings that no control holds,
// and the windows, wired together. Tests make one per case with fake services.
class Program {
public:
    Program(const Services &services, std::unique_ptr<SettingsStore> store,
            std::unique_ptr<WallTimer> wallTimer);
    ~Program();

    // False when the stored settings could not be read (the program has then been ended).
    bool loadSettings();
    void ProcessCommandLine(const QString &argumentText);
    // A later start asked for the settings or the notification: while idle it runs the tray's
    // action; while a window of the program is open, that window comes to the front instead.
    void secondStartRequest(InstanceRequest request);
    // Unloads every window in order, then ends the process.
    void ExitProgram();

    FrmTray &tray() { return *m_tray; }
    FrmSettings &settingsForm() { return *m_settingsForm; }
    FrmMessage &messageForm() { return *m_messageForm; }
    SettingsContext &settings() { return m_settings; }
    SettingsStore &store() { return *m_store; }
    ProgramSettings &programSettings() { return m_programSettings; }

private:
    // What "/SET" and "/MES" do, on the command line and from a later start alike.
    void runTrayAction(InstanceRequest request);

    Services m_services;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<WallTimer> m_wallTimer;
    ProgramSettings m_programSettings;
    SettingsContext m_settings;
    std::unique_ptr<FrmTray> m_tray;
    std::unique_ptr<FrmSettings> m_settingsForm;
    std::unique_ptr<FrmMessage> m_messageForm;
};

} // namespace tockbell
