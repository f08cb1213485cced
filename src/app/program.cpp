#include "app/program.h"

#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/processcontrol.h"
#include "platform/desktop/walltimer.h"
#include "platform/storage/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "tray/frmtray.h"

#include <QApplication>

namespace tockbell {

std::optional<InstanceRequest> recognisedSwitch(const QString &argumentText)
{
    if (argumentText.size() < 4)
        return std::nullopt;
    const QString key = argumentText.left(4).toUpper();
    if (key == QStringLiteral("/SET"))
        return InstanceRequest::OpenSettings;
    if (key == QStringLiteral("/MES"))
        return InstanceRequest::ShowMessage;
    return std::nullopt;
}

Program::Program(const Services &services, std::unique_ptr<SettingsStore> store,
                 std::unique_ptr<WallTimer> wallTimer)
    : m_services(services), m_store(std::move(store)), m_wallTimer(std::move(wallTimer))
{
    m_settings.store = m_store.get();
    m_settings.messageBox = m_services.messageBox;
    m_settings.exitProgram = [this] { ExitProgram(); };
    m_settings.locale = QLocale();
    m_settings.holders.program = &m_programSettings;

    m_tray = std::make_unique<FrmTray>(m_settings, m_services, *m_wallTimer);
    m_settingsForm = std::make_unique<FrmSettings>(*m_tray, m_settings, m_services);
    m_messageForm = std::make_unique<FrmMessage>(*m_tray, m_settings, m_services);
    m_settingsForm->fillHolders(m_settings.holders);
    m_messageForm->fillHolders(m_settings.holders);
    m_tray->attach(m_settingsForm.get(), m_messageForm.get(), [this] { ExitProgram(); });
}

Program::~Program()
{
    // The tray refers to both windows; let it go first.
    m_tray.reset();
}

bool Program::loadSettings()
{
    return LoadSettings(m_settings);
}

void Program::ProcessCommandLine(const QString &argumentText)
{
    if (argumentText == QString()) {
        m_tray->load();
        return;
    }
    if (const std::optional<InstanceRequest> request = recognisedSwitch(argumentText)) {
        runTrayAction(*request);
        return;
    }
    m_services.messageBox->warning(QStringLiteral("Получена неизвестная командная строка!\r\n"
                                                  "Содержание: ") +
                                       argumentText,
                                   QStringLiteral("Токбелл"));
    ExitProgram();
}

void Program::secondStartRequest(InstanceRequest request)
{
    // A modal window (a box, the About box, a value editor) means some action is under way;
    // starting another one beneath it would stack windows the user did not ask for.
    QWidget *modal = QApplication::activeModalWidget();
    if (m_tray->isLoaded() && !modal) {
        runTrayAction(request);
        return;
    }
    // A minimised window is not mapped, and the window system activates no unmapped window.
    const auto restore = [](QWidget *window) {
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    };
    for (Form *form :
         {static_cast<Form *>(m_settingsForm.get()), static_cast<Form *>(m_messageForm.get())}) {
        if (form->isVisible()) {
            restore(form);
            form->bringToForeground();
        }
    }
    if (modal) {
        restore(modal);
        modal->raise();
        modal->activateWindow();
    }
}

void Program::runTrayAction(InstanceRequest request)
{
    if (request == InstanceRequest::OpenSettings)
        m_tray->MnuOpenSettings_Click();
    else
        m_tray->MnuShowMessage_Click();
}

void Program::ExitProgram()
{
    if (Form *about = m_settingsForm->frmAboutIfCreated())
        about->requestUnload();
    if (Form *input = m_settingsForm->frmInputIfCreated())
        input->requestUnload();
    m_settingsForm->requestUnload();
    m_messageForm->requestUnload();
    m_tray->requestUnload();
    m_services.process->endProcess();
}

} // namespace tockbell
