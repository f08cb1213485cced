#pragma once

#include "platform/desktop/syscolor.h"

#include <QWidget>

namespace tockbell {

// A shape control: a rectangle or rounded rectangle filled with one colour, without outline.
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    enum class Form { Rectangle, RoundedRectangle };

    explicit MessagePanel(QWidget *parent = nullptr);

    Form form() const { return m_form; }
    void setForm(Form form);
    void setFillColor(RgbValue color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Form m_form = Form::Rectangle;
    RgbValue m_color = 0;
};

} // namespace tockbell
