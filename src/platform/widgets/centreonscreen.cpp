#include "platform/widgets/centreonscreen.h"

#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tockbell {
namespace {

QMargins frameMarginsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

class Centring final : public QObject {
public:
    enum class Over { Screen, Owner };

    Centring(QWidget *window, Over over) : QObject(window), m_window(window), m_over(over)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (m_state == State::NotShown) {
                m_state = State::AwaitingFrame;
                centre();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowActivate:
            if (m_state != State::AwaitingFrame)
                break;
            if (margins() != m_margins)
                centre();
            else if (event->type() == QEvent::Move && m_window->geometry().topLeft() != m_target)
                m_state = State::Placed; // moved by someone else, on purpose: leave it there
            break;
        case QEvent::Hide:
            if (m_state != State::NotShown)
                m_state = m_over == Over::Owner ? State::NotShown : State::Placed;
            break;
        default:
            break;
        }
        return false;
    }

private:
    enum class State { NotShown, AwaitingFrame, Placed };

    const QWidget *owner() const
    {
        const QWidget *parent = m_window->parentWidget();
        return m_over == Over::Owner && parent ? parent->window() : nullptr;
    }

    // The window's own frame once known; before that an owner's frame is the best guess, as a
    // window manager decorates dialogs alike.
    QMargins margins() const
    {
        const QMargins own = frameMarginsOf(m_window);
        if (!own.isNull() || !owner())
            return own;
        return frameMarginsOf(owner());
    }

    void centre()
    {
        const QWidget *over = owner();
        const QScreen *screen = over ? over->screen() : m_window->screen();
        if (!screen)
            return;
        m_margins = margins();
        const QSize frame = m_window->size().grownBy(m_margins);
        const QRect area = screen->availableGeometry();
        const QRect target = over ? over->frameGeometry() : area;
        QPoint topLeft = target.topLeft() + QPoint((target.width() - frame.width()) / 2,
                                                   (target.height() - frame.height()) / 2);
        // On the screen; a window larger than the screen from its left or top edge on.
        if (over) {
            topLeft.setX(
                std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frame.width())));
            topLeft.setY(
                std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frame.height())));
        }
        // Placed by its client area: whether Qt takes a move() as the frame's corner or the
        // client's depends on whether it knows the frame yet.
        m_target = topLeft + QPoint(m_margins.left(), m_margins.top());
        m_window->setGeometry(QRect(m_target, m_window->size()));
    }

    QWidget *m_window;
    Over m_over;
    State m_state = State::NotShown;
    QMargins m_margins;
    QPoint m_target;
};

} // namespace

void centreOnScreenWhenFirstShown(QWidget *window)
{
    new Centring(window, Centring::Over::Screen);
}

void centreOverOwnerWhenShown(QWidget *window)
{
    new Centring(window, Centring::Over::Owner);
}

} // namespace tockbell
