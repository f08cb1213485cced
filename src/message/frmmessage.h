#pragma once

#include "platform/form.h"
#include "platform/services.h"
#include "settings/holders.h"

namespace tockbell {

class Label;
class TrayActions;
struct SettingsContext;

// The notification window. One object for the whole run: every showing recomposes it from
// the live settings, closing only hides it.
class FrmMessage : public Form {
    Q_OBJECT
public:
    FrmMessage(TrayActions &tray, SettingsContext &settings, const Services &services);
    ~FrmMessage() override;

    void fillHolders(SettingsHolders &holders);

    // Composes the window from the settings; does not show, hide or move it.
    void InitMessageForm();

    Label *LMessageCaption = nullptr;
    Label *LMessage = nullptr;

protected:
    void formUnload(bool &cancel) override;

private:
    TrayActions &m_tray;
    SettingsContext &m_settings;
    Services m_services;
};

}  // namespace tockbell
