#include "message/messagepanel.h"

#include <QPainter>
#include <algorithm>

namespace tockbell {

MessagePanel::MessagePanel(QWidget *parent) : QWidget(parent) {}

void MessagePanel::setForm(Form form)
{
    m_form = form;
    update();
}

void MessagePanel::setFillColor(RgbValue color)
{
    m_color = color;
    update();
}

void MessagePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(m_color));
    if (m_form == Form::RoundedRectangle) {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min(width(), height()) / 10.0;
        painter.drawRoundedRect(rect(), radius, radius);
    } else {
        painter.drawRect(rect());
    }
}

} // namespace tockbell
