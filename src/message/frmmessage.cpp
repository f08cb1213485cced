#include "message/frmmessage.h"

#include "platform/label.h"
#include "platform/twips.h"
#include "settings/settingsio.h"
#include "tray/trayactions.h"

namespace tockbell {

FrmMessage::FrmMessage(TrayActions &tray, SettingsContext &settings, const Services &services)
    : Form(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_tray(tray), m_settings(settings),
      m_services(services)
{
    setClientSizeTwips(4560, 3480);
    auto place = [this](QWidget *w, int left, int top, int width, int height) {
        w->setParent(this);
        w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                       twipsToPixels(height));
    };
    LMessageCaption = new Label(QStringLiteral("#"));
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPointSizeF(9);
    LMessageCaption->setFont(captionFont);
    LMessageCaption->setCharset(204);
    place(LMessageCaption, 600, 240, 3735, 255);
    LMessage = new Label(QStringLiteral("#"));
    LMessage->setWordWrap(true);
    place(LMessage, 360, 840, 3855, 2295);
    markLoaded();
}

FrmMessage::~FrmMessage() = default;

void FrmMessage::fillHolders(SettingsHolders &holders)
{
    holders.FrmMessage = this;
    holders.LMessage = LMessage;
    holders.LMessageCaption = LMessageCaption;
}

void FrmMessage::InitMessageForm()
{
    LMessageCaption->setCaption(m_settings.holders.LCaptionString->caption());
    LMessage->setCaption(m_settings.holders.LMessageString->caption());
}

void FrmMessage::formUnload(bool &cancel)
{
    hide();
    m_tray.loadTray();
    cancel = true;
}

}  // namespace tockbell
