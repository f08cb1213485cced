#pragma once

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tockbell::test {

// Acts on a modal window of type T once its showing has begun, as the user would.
template <typename T> class WhileShown {
public:
    explicit WhileShown(std::function<void(T &)> action) : m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!window || !window->isVisible())
                return;
            m_timer.stop();
            ++runs;
            m_action(*window);
        });
        m_timer.start(0);
    }
    int runs = 0;

private:
    std::function<void(T &)> m_action;
    QTimer m_timer;
};

// Types any text, one key per character (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

} // namespace tockbell::test
