#include "platform/widgets/label.h"

#include "platform/widgets/uprightfallback.h"
#include "platform/widgets/visibletext.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTextLayout>

namespace tockbell {

struct Label::Laid {
    QString text;
    QFont font;
    QSize size;
    Qt::Alignment alignment;
    bool wrap;
    QTextLayout layout;
};

Label::Label(const QString &caption, QWidget *parent) : QLabel(parent), m_caption(caption)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
    m_foreColor = fromQColor(palette().color(QPalette::WindowText));
    updateShown();
}

Label::~Label() = default;

void Label::setCaption(const QString &caption)
{
    m_caption = caption;
    m_shownFor = {};
    updateShown();
}

void Label::setShowsOnlyWhatFits(bool on)
{
    m_showsOnlyWhatFits = on;
    m_shownFor = {};
    updateShown();
}

void Label::updateShown()
{
    if (!m_showsOnlyWhatFits) {
        setText(m_caption);
        return;
    }
    const ShownFor now{contentsRect().size(), wordWrap(), alignment(), layoutDirection()};
    if (now == m_shownFor)
        return;
    m_shownFor = now;
    const Qt::Alignment horizontal = QStyle::visualAlignment(now.direction, now.alignment);
    setText(visibleText(m_caption, {now.size, now.wordWrap, bool(horizontal & Qt::AlignLeft),
                                    bool(now.alignment & Qt::AlignTop)}));
}

void Label::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_showsOnlyWhatFits)
        updateShown();
}

bool Label::setAlignmentCode(int code)
{
    // Qt swaps left and right for right-to-left text unless they are absolute.
    Qt::Alignment horizontal;
    switch (code) {
    case AlignLeftCode:
        horizontal = Qt::AlignLeft | Qt::AlignAbsolute;
        break;
    case AlignRightCode:
        horizontal = Qt::AlignRight | Qt::AlignAbsolute;
        break;
    case AlignCenterCode:
        horizontal = Qt::AlignHCenter;
        break;
    default:
        return false;
    }
    m_alignment = code;
    setAlignment(horizontal | Qt::AlignTop);
    updateShown();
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

// Lines are laid out from the top only as far as the box reaches: the rest of a long text is
// never shaped.
const QTextLayout &Label::wrappedLayout(const QRect &box)
{
    const Qt::Alignment horizontal = alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute);
    if (m_laid && m_laid->text == text() && m_laid->font == font() && m_laid->size == box.size() &&
        m_laid->alignment == horizontal && m_laid->wrap == wordWrap())
        return m_laid->layout;

    m_laid = std::make_unique<Laid>();
    m_laid->text = text();
    m_laid->font = font();
    m_laid->size = box.size();
    m_laid->alignment = horizontal;
    m_laid->wrap = wordWrap();

    // As the label draws unwrapped text: a line break starts a new line, a tab is a space.
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    QTextOption option(horizontal);
    option.setWrapMode(wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                  : QTextOption::NoWrap);
    const qreal leading = std::max<qreal>(0, QFontMetricsF(font()).leading());
    QTextLayout &layout = m_laid->layout;
    // Returns where the last line that reaches into the box ends.
    const auto layOut = [&] {
        layout.setText(shown);
        layout.setFont(font());
        layout.setFormats(uprightWhereItalicLacks(shown, font()));
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        qreal y = 0;
        qsizetype end = 0;
        layout.beginLayout();
        while (y < box.height()) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += line.height() + leading;
            end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        return end;
    };
    // The layout kept for repaints holds only the lines drawn: its shaping data for the whole
    // text would cost tens of bytes for each character never seen.
    if (const qsizetype end = layOut(); end < shown.size()) {
        shown.truncate(end);
        layout.clearLayout();
        layOut();
    }
    return layout;
}

void Label::paintEvent(QPaintEvent *event)
{
    // The wrapping, alignment or direction may have been changed through QLabel.
    if (m_showsOnlyWhatFits)
        updateShown();
    // A line that does not wrap is drawn here only when its italic font needs upright help.
    if (!wordWrap() && !font().italic()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect box = contentsRect();
    const QTextLayout &layout = wrappedLayout(box);
    if (!wordWrap() && layout.formats().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setClipRect(box);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, box.topLeft());
}

} // namespace tockbell
