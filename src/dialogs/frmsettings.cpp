#include "dialogs/frmsettings.h"

#include "platform/checkbox.h"
#include "platform/colorbox.h"
#include "platform/label.h"
#include "platform/mdlgeneral.h"
#include "platform/syscolor.h"
#include "platform/twips.h"
#include "settings/settingsio.h"
#include "tray/trayactions.h"

#include <QPushButton>

namespace tockbell {

FrmSettings::FrmSettings(TrayActions &tray, SettingsContext &settings, const Services &services)
    : Form(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tray(tray), m_settings(settings), m_services(services)
{
    setWindowTitle(QStringLiteral("Параметры токбелла"));
    setClientSizeTwips(6600, 6840);
    buildControls();
    markLoaded();
}

FrmSettings::~FrmSettings() = default;

void FrmSettings::buildControls()
{
    auto place = [this](QWidget *w, int left, int top, int width, int height) {
        w->setParent(this);
        w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                       twipsToPixels(height));
    };
    LCaptionString = new Label(QStringLiteral("#"));
    place(LCaptionString, 2040, 600, 2535, 255);
    LMessageString = new Label(QStringLiteral("#"));
    place(LMessageString, 2040, 960, 2535, 255);
    PFormColor = new ColorBox;
    place(PFormColor, 2040, 1320, 615, 255);
    PMessageColor = new ColorBox;
    place(PMessageColor, 2040, 1680, 615, 255);
    LFontName = new Label(QStringLiteral("#"));
    place(LFontName, 2040, 2040, 2535, 255);
    LSoundString = new Label(QStringLiteral("#"));
    place(LSoundString, 2040, 2400, 2535, 255);
    LMessageTime = new Label(QStringLiteral("#"));
    place(LMessageTime, 2040, 2760, 2535, 255);
    CPlaySound = new CheckBox(QStringLiteral("&Воспроизводить звук при показе сообщения"));
    place(CPlaySound, 480, 3240, 5655, 255);
    CTransEffect = new CheckBox(QStringLiteral("&Использовать эффект полупрозрачности окна"));
    place(CTransEffect, 480, 3600, 5655, 255);
    CRoundedEffect = new CheckBox(QStringLiteral("И&спользовать эффект закругления углов"));
    place(CRoundedEffect, 480, 3960, 5655, 255);
    CAlwaysOnTop = new CheckBox(QStringLiteral("&Установить все окна поверх остальных"));
    place(CAlwaysOnTop, 480, 4920, 5655, 255);
    CHotKeys = new CheckBox(QStringLiteral("&Реагировать на горячие клавиши (Ctrl+Shift+F1)"));
    place(CHotKeys, 480, 5280, 5655, 255);
    LAbout = new Label(QStringLiteral("Просмотреть сведения об этой программе..."));
    place(LAbout, 480, 5640, 5655, 255);

    auto *cmdTest = new QPushButton(QStringLiteral("&Показать..."));
    place(cmdTest, 240, 6360, 1215, 375);
    auto *cmdOK = new QPushButton(QStringLiteral("&ОК"));
    place(cmdOK, 3840, 6360, 1215, 375);
    auto *cmdCancel = new QPushButton(QStringLiteral("От&мена"));
    place(cmdCancel, 5160, 6360, 1215, 375);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmSettings::CmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmSettings::CmdCancel_Click);
    connect(cmdTest, &QPushButton::clicked, this, &FrmSettings::CmdTest_Click);
    connect(CAlwaysOnTop, &CheckBox::valueClicked, this, &FrmSettings::CAlwaysOnTop_Click);
}

void FrmSettings::fillHolders(SettingsHolders &holders)
{
    holders.LCaptionString = LCaptionString;
    holders.LMessageString = LMessageString;
    holders.LSoundString = LSoundString;
    holders.LMessageTime = LMessageTime;
    holders.PFormColor = PFormColor;
    holders.PMessageColor = PMessageColor;
    holders.CTransEffect = CTransEffect;
    holders.CPlaySound = CPlaySound;
    holders.CAlwaysOnTop = CAlwaysOnTop;
    holders.CHotKeys = CHotKeys;
    holders.CRoundedEffect = CRoundedEffect;
}

void FrmSettings::InitSettingsForm()
{
    LFontName->setCaption(
        m_settings.holders.program->MessageFont[FontNameElement].toText(m_settings.locale));
    LAbout->setForeColor(GetSysColor(COLOR_HIGHLIGHT));
    SetTopMost(this, CAlwaysOnTop->value());
}

void FrmSettings::CmdOK_Click()
{
    SaveSettings(m_settings);
    requestUnload();
}

void FrmSettings::CmdCancel_Click()
{
    requestUnload();
}

void FrmSettings::CmdTest_Click()
{
    SaveSettings(m_settings);
    requestUnload();
    m_tray.MnuShowMessage_Click();
}

void FrmSettings::CAlwaysOnTop_Click()
{
    SetTopMost(this, CAlwaysOnTop->value());
}

void FrmSettings::formUnload(bool &cancel)
{
    hide();
    m_tray.loadTray();
    cancel = true;
}

}  // namespace tockbell
