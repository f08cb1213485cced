#include "platform/label.h"

#include <QPalette>

namespace tockbell {

Label::Label(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_foreColor = fromQColor(palette().color(QPalette::WindowText));
}

bool Label::setAlignmentCode(int code)
{
    Qt::Alignment horizontal;
    switch (code) {
    case AlignLeftCode:
        horizontal = Qt::AlignLeft;
        break;
    case AlignRightCode:
        horizontal = Qt::AlignRight;
        break;
    case AlignCenterCode:
        horizontal = Qt::AlignHCenter;
        break;
    default:
        return false;
    }
    m_alignment = code;
    setAlignment(horizontal | Qt::AlignTop);
    return true;
}

bool Label::setForeColor(RgbValue color)
{
    if (color > kMaxRgbValue)
        return false;
    m_foreColor = color;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, toQColor(color));
    setPalette(pal);
    return true;
}

bool Label::setCharset(int charset)
{
    if (charset < 0 || charset > 255)
        return false;
    m_charset = charset;
    return true;
}

} // namespace tockbell
