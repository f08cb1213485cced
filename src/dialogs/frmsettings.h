#pragma once

#include "platform/form.h"
#include "platform/services.h"
#include "settings/holders.h"

namespace tockbell {

class CheckBox;
class ColorBox;
class Label;
class TrayActions;
struct SettingsContext;

// The settings dialog. Its controls hold most of the live settings, so it exists, hidden, for
// the whole run; closing it only hides it.
class FrmSettings : public Form {
    Q_OBJECT
public:
    FrmSettings(TrayActions &tray, SettingsContext &settings, const Services &services);
    ~FrmSettings() override;

    // The holders this window owns, for the settings record.
    void fillHolders(SettingsHolders &holders);

    void InitSettingsForm();
    void CmdOK_Click();
    void CmdCancel_Click();
    void CmdTest_Click();
    void CAlwaysOnTop_Click();

    // The modal windows it owns; null until first used.
    Form *frmInputIfCreated() const { return m_frmInput; }
    Form *frmAboutIfCreated() const { return m_frmAbout; }

    Label *LCaptionString = nullptr;
    Label *LMessageString = nullptr;
    Label *LSoundString = nullptr;
    Label *LMessageTime = nullptr;
    Label *LFontName = nullptr;
    Label *LAbout = nullptr;
    ColorBox *PFormColor = nullptr;
    ColorBox *PMessageColor = nullptr;
    CheckBox *CPlaySound = nullptr;
    CheckBox *CTransEffect = nullptr;
    CheckBox *CRoundedEffect = nullptr;
    CheckBox *CAlwaysOnTop = nullptr;
    CheckBox *CHotKeys = nullptr;

protected:
    void formUnload(bool &cancel) override;

private:
    void buildControls();

    TrayActions &m_tray;
    SettingsContext &m_settings;
    Services m_services;
    Form *m_frmInput = nullptr;
    Form *m_frmAbout = nullptr;
};

}  // namespace tockbell
