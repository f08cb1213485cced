#pragma once

#include "platform/desktop/services.h"
#include "platform/widgets/form.h"
#include "settings/holders.h"

#include <memory>
#include <vector>

class QGroupBox;
class QPushButton;

namespace tockbell {

class CheckBox;
class ColorBox;
class CommonDialog;
class FrmAbout;
class FrmInput;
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
    void LAbout_Click();
    void LAbout_MouseDown();
    void LAbout_MouseUp();

    // The value editors: each changes only its live holder.
    void CmdEnterCaptionString_Click();
    void CmdEnterMessageString_Click();
    void CmdEnterMessageTime_Click();
    void CmdBrowseFormColor_Click();
    void CmdBrowseMessageColor_Click();
    void CmdBrowseFont_Click();
    void CmdBrowseSoundString_Click();

    // The modal windows it owns, created on first use.
    FrmInput &frmInput();
    FrmAbout &frmAbout();
    // Null until first used.
    Form *frmInputIfCreated() const;
    Form *frmAboutIfCreated() const;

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

    QGroupBox *FMessage = nullptr;
    QGroupBox *FProgram = nullptr;
    QPushButton *CmdOK = nullptr;
    QPushButton *CmdCancel = nullptr;
    QPushButton *CmdTest = nullptr;
    QPushButton *CmdEnterCaptionString = nullptr;
    QPushButton *CmdEnterMessageString = nullptr;
    QPushButton *CmdBrowseFormColor = nullptr;
    QPushButton *CmdBrowseMessageColor = nullptr;
    QPushButton *CmdBrowseFont = nullptr;
    QPushButton *CmdBrowseSoundString = nullptr;
    QPushButton *CmdEnterMessageTime = nullptr;

    // The colour, font and open-file dialogs of the editors.
    std::unique_ptr<CommonDialog> CDlg;

protected:
    void formUnload(bool &cancel) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void prepareFirstShowing();
    void fitCaptionColumn();
    void editText(Label *holder, const QString &formCaption, const QString &taskCaption,
                  int maxLength);
    void editColor(ColorBox *holder);

    TrayActions &m_tray;
    SettingsContext &m_settings;
    Services m_services;
    struct Row {
        Label *caption;
        QWidget *holder;
        int holderWidth;
    };
    std::vector<Row> m_rows;
    FrmInput *m_frmInput = nullptr;
    FrmAbout *m_frmAbout = nullptr;
    bool m_prepared = false;
};

} // namespace tockbell
