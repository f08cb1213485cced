#include "dialogs/linkmouse.h"

#include <QMouseEvent>
#include <QWidget>

namespace tockbell {

LinkMouse::LinkMouse(QWidget *label, std::function<void()> down, std::function<void()> up,
                     std::function<void()> click)
    : QObject(label), m_label(label), m_down(std::move(down)), m_up(std::move(up)),
      m_click(std::move(click))
{
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
}

bool LinkMouse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_label)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            m_leftPressed = true;
        m_down();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool click = mouse->button() == Qt::LeftButton && m_leftPressed &&
                           m_label->rect().contains(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton)
            m_leftPressed = false;
        m_up();
        if (click)
            m_click();
        return true;
    }
    default:
        return false;
    }
}

} // namespace tockbell
