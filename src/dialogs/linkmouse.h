#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace tockbell {

// The mouse events of a label that acts as a link: any button down, any button up, and a
// click (left button pressed and released over the label). Click comes after up. The label
// also takes the focus, shows it underlined, and is clicked with Enter or the space bar (no
// down or up for those); screen readers see a link whose press action is the click.
class LinkMouse : public QObject {
    Q_OBJECT
public:
    LinkMouse(QWidget *label, std::function<void()> down, std::function<void()> up,
              std::function<void()> click);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showFocus(bool focused);

    QWidget *m_label;
    std::function<void()> m_down;
    std::function<void()> m_up;
    std::function<void()> m_click;
    bool m_leftPressed = false;
    bool m_spacePressed = false;
};

} // namespace tockbell
