#include "dialogs/frmabout.h"

#include "buildinfo.h"
#include "dialogs/linkmouse.h"
#include "platform/label.h"
#include "platform/mdlgeneral.h"
#include "platform/syscolor.h"
#include "platform/twips.h"
#include "tray/programicon.h"

#include <QLabel>
#include <QPushButton>

namespace tockbell {
namespace {

void place(QWidget *w, QWidget *parent, int left, int top, int width, int height)
{
    w->setParent(parent);
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

}  // namespace

FrmAbout::FrmAbout(QWidget *owner, std::function<std::int32_t()> alwaysOnTop,
                   const Services &services)
    : Form(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_alwaysOnTop(std::move(alwaysOnTop)), m_services(services)
{
    setWindowIcon(programIcon());
    setClientSizeTwips(4920, 2040);

    ILogo = new QLabel;
    ILogo->setPixmap(programIcon().pixmap(48));
    ILogo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(ILogo, this, 240, 240, 720, 720);
    LProgram = new Label(QStringLiteral("#"));
    place(LProgram, this, 1200, 240, 3495, 255);
    LVersion = new Label(QStringLiteral("#"));
    place(LVersion, this, 1200, 480, 3495, 255);
    LAutor = new Label(QStringLiteral("#"));
    place(LAutor, this, 1200, 720, 3495, 255);
    LMailInfo = new Label(QStringLiteral("Электронная почта:"));
    place(LMailInfo, this, 1200, 960, 1575, 255);
    LMail = new Label(QString::fromUtf8(buildinfo::kContactEmail));
    place(LMail, this, 2760, 960, 1215, 255);
    CmdOK = new QPushButton(QStringLiteral("&ОК"));
    place(CmdOK, this, 3480, 1560, 1215, 375);
    CmdOK->setDefault(true);
    CmdOK->setFocus();

    connect(CmdOK, &QPushButton::clicked, this, &FrmAbout::CmdOK_Click);
    new LinkMouse(
        LMail, [this] { LMail_MouseDown(); }, [this] { LMail_MouseUp(); },
        [this] { LMail_Click(); });
}

void FrmAbout::formLoad()
{
    setWindowTitle(QStringLiteral("О программе"));
    LProgram->setCaption(QStringLiteral("Программа: \"Токбелл\""));
    LVersion->setCaption(QStringLiteral("Версия: %1.%2")
                             .arg(buildinfo::kVersionMajor)
                             .arg(buildinfo::kVersionMinor));
    LAutor->setCaption(QStringLiteral("Автор программы: ") +
                       QString::fromUtf8(buildinfo::kAuthor) + QStringLiteral(", ") +
                       QString::fromUtf8(buildinfo::kYear));
    LMail->setForeColor(GetSysColor(COLOR_HIGHLIGHT));
    CmdOK->setFocus();
}

void FrmAbout::formActivate()
{
    if (m_alwaysOnTop)
        SetTopMost(this, m_alwaysOnTop());
}

void FrmAbout::CmdOK_Click()
{
    requestUnload();
}

void FrmAbout::reject()
{
    CmdOK_Click();
}

void FrmAbout::LMail_MouseDown()
{
    LMail->setForeColor(GetSysColor(COLOR_WINDOW));
}

void FrmAbout::LMail_MouseUp()
{
    LMail->setForeColor(GetSysColor(COLOR_HIGHLIGHT));
}

void FrmAbout::LMail_Click()
{
    OpenDocument(QStringLiteral("mailto:") + LMail->caption(), this, m_services.openUrl);
}

}  // namespace tockbell
