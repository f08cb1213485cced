#pragma once

#include "message/messageicons.h"
#include "platform/desktop/services.h"
#include "platform/desktop/syscolor.h"
#include "platform/widgets/form.h"
#include "settings/holders.h"

#include <QImage>
#include <array>
#include <cstdint>

class QLabel;

namespace tockbell {

class Label;
class MessagePanel;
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

    // Alpha is level when on, 255 when off. A level outside 0..255 sets no alpha (the previous
    // one stays) and gives false.
    bool ApplyTransparency(std::int32_t level, bool on);

    RgbValue backColor() const { return m_backColor; }
    // What is drawn on the window (the frame), kept between repaints; null until first drawn.
    const QImage &surface() const { return m_surface; }

    QLabel *IMessageIcon = nullptr;
    Label *LMessageCaption = nullptr;
    MessagePanel *SMessage = nullptr;
    Label *LMessage = nullptr;
    QLabel *ICritical = nullptr;
    QLabel *IExclamation = nullptr;
    QLabel *IQuestion = nullptr;
    QLabel *IInformation = nullptr;

protected:
    void formUnload(bool &cancel) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The window is shown where Left and Top put it while the user can still see and drag it
    // there; otherwise, for that showing only, on the nearest screen. Left and Top stay as they
    // are, and only the user's drags change them.
    QPoint shownPosition(QPoint wanted) const override;
    bool adoptsOutsideMoves() const override { return false; }
    // Only the window's own keys and buttons dismiss it; the dialog's Esc handling must not.
    void reject() override {}

private:
    void setBackColor(RgbValue color);
    // The picture its hidden source holds, decoded on first use; none for None.
    QPixmap iconPicture(MessageIconKind kind);
    QImage &drawingSurface();
    void LMessage_MouseDown(Qt::MouseButton button, const QPointF &pos);
    void LMessage_MouseMove(Qt::MouseButtons buttons, const QPointF &pos);

    TrayActions &m_tray;
    SettingsContext &m_settings;
    Services m_services;
    // The hidden picture of each icon (ICritical ...) by MessageIconKind; None has none.
    std::array<QLabel *, 5> m_iconSources = {};
    QImage m_surface;
    QSize m_surfaceSize;
    RgbValue m_backColor = 0;
    float m_dragX = 0;
    float m_dragY = 0;
    bool m_dragging = false;
    bool m_userMoving = false;
};

} // namespace tockbell
