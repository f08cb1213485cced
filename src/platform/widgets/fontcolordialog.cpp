#include "platform/widgets/fontcolordialog.h"

#include "platform/widgets/fontlimits.h"
#include "platform/widgets/mnemonics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <climits>
#include <optional>

namespace tockbell {
namespace {

// Qt's font dialog as a part of another window: it never closes by itself, and Enter and Esc
// go to the buttons of the window around it.
class EmbeddedFontDialog final : public QFontDialog {
public:
    explicit EmbeddedFontDialog(QDialog *outer) : QFontDialog(outer), m_outer(outer)
    {
        setWindowFlags(Qt::Widget);
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        setSizeGripEnabled(false);
    }

protected:
    // Return in the family or style list accepts the font dialog: the whole window is meant.
    void done(int result) override { m_outer->done(result); }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool plain =
            event->modifiers() == Qt::NoModifier ||
            (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            if (plain) {
                event->ignore();
                return;
            }
            break;
        default:
            break;
        }
        QFontDialog::keyPressEvent(event);
    }

private:
    QDialog *m_outer;
};

// The style of the family's own list that draws font. Qt's dialog looks a style up by a name of
// its own, translated when Qt speaks Russian ("Курсив"), which no family lists: it then opens on
// the first style of the list.
QString listedStyle(const QFont &font)
{
    const QString family = font.family();
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.contains(font.styleName()))
        return font.styleName();
    if (const QString drawn = QFontInfo(font).styleName(); styles.contains(drawn))
        return drawn;
    QString nearest;
    int distance = INT_MAX;
    for (const QString &style : styles) {
        const int d = std::abs(QFontDatabase::weight(family, style) - font.weight());
        if (QFontDatabase::italic(family, style) == font.italic() && d < distance) {
            nearest = style;
            distance = d;
        }
    }
    return nearest;
}

QString sizeText(qreal points)
{
    QString text = QString::number(points, 'g', 7);
    if (QLocale().decimalPoint() == QStringLiteral(","))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

// A size as typed, with a point or a comma; none when it is no usable font size.
std::optional<qreal> typedSize(QString text)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double points = text.toDouble(&ok);
    if (!ok || !isUsableFontSize(points))
        return std::nullopt;
    return points;
}

QWidget *gridWidget(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? item->widget() : nullptr;
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

const std::array<FontColorDialog::NamedColor, 16> &FontColorDialog::basicColors()
{
    static const std::array<NamedColor, 16> colors = {{
        {qRgb(0x00, 0x00, 0x00), "Чёрный"},
        {qRgb(0x80, 0x00, 0x00), "Бордовый"},
        {qRgb(0x00, 0x80, 0x00), "Зелёный"},
        {qRgb(0x80, 0x80, 0x00), "Оливковый"},
        {qRgb(0x00, 0x00, 0x80), "Тёмно-синий"},
        {qRgb(0x80, 0x00, 0x80), "Фиолетовый"},
        {qRgb(0x00, 0x80, 0x80), "Сине-зелёный"},
        {qRgb(0x80, 0x80, 0x80), "Серый"},
        {qRgb(0xC0, 0xC0, 0xC0), "Серебряный"},
        {qRgb(0xFF, 0x00, 0x00), "Красный"},
        {qRgb(0x00, 0xFF, 0x00), "Ярко-зелёный"},
        {qRgb(0xFF, 0xFF, 0x00), "Жёлтый"},
        {qRgb(0x00, 0x00, 0xFF), "Синий"},
        {qRgb(0xFF, 0x00, 0xFF), "Фуксия"},
        {qRgb(0x00, 0xFF, 0xFF), "Голубой"},
        {qRgb(0xFF, 0xFF, 0xFF), "Белый"},
    }};
    return colors;
}

FontColorDialog::FontColorDialog(const QFont &font, RgbValue color, bool effects, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
{
    // A fixed dialog frame, as the classic font dialog has: no resizing, no minimise or
    // maximise box (Qt's own font dialog is resizable).
    setWindowTitle(QStringLiteral("Шрифт"));
    m_fonts = new EmbeddedFontDialog(this);
    takeFractionalSizes();
    setCurrentFont(font);

    m_colors = new QComboBox;
    m_colors->setAccessibleName(QStringLiteral("Цвет"));
    for (const NamedColor &c : basicColors())
        m_colors->addItem(swatch(QColor(c.rgb)), QString::fromUtf8(c.name),
                          QVariant::fromValue(fromQColor(QColor(c.rgb))));
    setCurrentColor(color);
    connect(m_colors, &QComboBox::currentIndexChanged, this, &FontColorDialog::showColorInSample);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("&ОК"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("От&мена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_fonts);
    layout->addWidget(buttons);
    QLabel *colorLabel = placeColorChooser(effects);
    makeMnemonicsUnique(this, {ok, cancel, colorLabel});
    showColorInSample();
}

void FontColorDialog::takeFractionalSizes()
{
    auto *grid = qobject_cast<QGridLayout *>(m_fonts->layout());
    auto *qtSize = qobject_cast<QLineEdit *>(gridWidget(grid, 1, 4));
    m_sizeList = gridWidget(grid, 2, 4);
    // Only where Qt's dialog is laid out as the field knows it; otherwise sizes stay whole.
    if (!qtSize || !m_sizeList || !qobject_cast<const QIntValidator *>(qtSize->validator()))
        return;
    m_qtSizeEdit = qtSize;
    m_sizeEdit = new QLineEdit;
    m_sizeEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,4}([.,][0-9]{1,6})?")), m_sizeEdit));
    grid->addWidget(m_sizeEdit, 1, 4);
    qtSize->hide();
    QWidget::setTabOrder(qtSize, m_sizeEdit);
    for (QLabel *label : m_fonts->findChildren<QLabel *>()) {
        if (label->buddy() == qtSize)
            label->setBuddy(m_sizeEdit);
    }
    m_sizeEdit->installEventFilter(this);
    connect(m_sizeEdit, &QLineEdit::textEdited, this, &FontColorDialog::sizeTyped);
    // A size picked in Qt's list reaches its field with the field's signals on; Qt's own
    // rewrites of the field, when the family or style changes, come with them off.
    connect(qtSize, &QLineEdit::textChanged, this, &FontColorDialog::sizePicked);
    connect(m_fonts, &QFontDialog::currentFontChanged, this, &FontColorDialog::showSizeInSample);
}

void FontColorDialog::sizeTyped(const QString &text)
{
    if (const auto points = typedSize(text)) {
        m_pointSize = *points;
        showSize();
    }
}

void FontColorDialog::sizePicked(const QString &text)
{
    if (m_tellingQt)
        return;
    if (const auto points = typedSize(text)) {
        m_pointSize = *points;
        m_sizeEdit->setText(sizeText(m_pointSize));
        showSizeInSample();
    }
}

// Qt's field gets the size when it is whole, so that its list marks it; a size with a fraction
// is in no list, and the field gets none.
void FontColorDialog::showSize()
{
    if (m_qtSizeEdit) {
        const bool whole = m_pointSize == qreal(qRound(m_pointSize));
        m_tellingQt = true;
        m_qtSizeEdit->setText(whole ? QString::number(qRound(m_pointSize)) : QStringLiteral("0"));
        m_tellingQt = false;
    }
    showSizeInSample();
}

void FontColorDialog::showSizeInSample()
{
    auto *sample = m_fonts->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
    if (!sample || !m_sizeEdit || m_pointSize <= 0 || sample->font().pointSizeF() == m_pointSize)
        return;
    QFont font = sample->font();
    font.setPointSizeF(m_pointSize);
    sample->setFont(font);
}

// The arrow keys in the size field move through the list of sizes, as in Qt's own field.
bool FontColorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sizeEdit && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QApplication::sendEvent(m_sizeList, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QLabel *FontColorDialog::placeColorChooser(bool effects)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Цвет:"));
    label->setBuddy(m_colors);
    row->addWidget(label);
    row->addWidget(m_colors, 1);

    // The colour belongs with strikeout and underline, in Qt's group of effects. Should a
    // Qt release arrange its dialog otherwise, the choice goes under the whole font dialog.
    QGroupBox *group = nullptr;
    for (QGroupBox *box : m_fonts->findChildren<QGroupBox *>()) {
        if (!box->findChildren<QCheckBox *>().isEmpty() && box->layout()) {
            group = box;
            break;
        }
    }
    if (auto *groupLayout = group ? qobject_cast<QBoxLayout *>(group->layout()) : nullptr) {
        groupLayout->addLayout(row);
    } else {
        static_cast<QBoxLayout *>(layout())->insertLayout(1, row);
        group = nullptr;
    }
    if (!effects) {
        label->hide();
        m_colors->hide();
        if (group)
            group->hide();
    }
    return label;
}

void FontColorDialog::showColorInSample()
{
    // The sample line shows the text as it will look, colour included.
    if (auto *sample =
            m_fonts->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
        QPalette palette = sample->palette();
        palette.setColor(QPalette::Text, toQColor(currentColor()));
        sample->setPalette(palette);
    }
}

QFont FontColorDialog::currentFont() const
{
    QFont font = m_fonts->currentFont();
    if (m_sizeEdit)
        font.setPointSizeF(m_pointSize);
    return font;
}

void FontColorDialog::setCurrentFont(const QFont &font)
{
    QFont listed = font;
    listed.setStyleName(listedStyle(font));
    m_fonts->setCurrentFont(listed);
    if (!m_sizeEdit)
        return;
    if (isUsableFontSize(font.pointSizeF()))
        m_pointSize = font.pointSizeF();
    m_sizeEdit->setText(sizeText(m_pointSize));
    showSize();
}

RgbValue FontColorDialog::currentColor() const
{
    return m_colors->currentData().value<RgbValue>();
}

void FontColorDialog::setCurrentColor(RgbValue color)
{
    int index = m_colors->findData(QVariant::fromValue(color));
    if (index < 0) {
        const int other = int(basicColors().size());
        if (m_colors->count() > other)
            m_colors->removeItem(other);
        m_colors->addItem(swatch(toQColor(color)), QStringLiteral("Другой"),
                          QVariant::fromValue(color));
        index = other;
    }
    m_colors->setCurrentIndex(index);
    showColorInSample();
}

} // namespace tockbell
