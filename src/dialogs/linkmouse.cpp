#include "dialogs/linkmouse.h"

#include "dialogs/accessibility.h"

#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tockbell {

LinkMouse::LinkMouse(QWidget *label, std::function<void()> down, std::function<void()> up,
                     std::function<void()> click)
    : QObject(label), m_label(label), m_down(std::move(down)), m_up(std::move(up)),
      m_click(std::move(click))
{
    label->setCursor(Qt::PointingHandCursor);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(this);
    describeLink(label, [this] { m_click(); });
}

void LinkMouse::showFocus(bool focused)
{
    // Only the underline is set here; everything else of the font stays inherited.
    QFont font;
    if (focused)
        font.setUnderline(true);
    m_label->setFont(font);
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
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!key->isAutoRepeat())
                m_click();
            return true;
        case Qt::Key_Space:
            // As on a button: the click comes when the key is let go.
            if (!key->isAutoRepeat())
                m_spacePressed = true;
            return true;
        default:
            return false;
        }
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space || key->isAutoRepeat())
            return false;
        const bool click = m_spacePressed;
        m_spacePressed = false;
        if (click)
            m_click();
        return true;
    }
    case QEvent::FocusIn:
        showFocus(true);
        return false;
    case QEvent::FocusOut:
        m_spacePressed = false;
        showFocus(false);
        return false;
    default:
        return false;
    }
}

} // namespace tockbell
