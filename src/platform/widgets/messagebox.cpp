#include "platform/widgets/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

namespace tockbell {
namespace {

// Room the box needs around its text: icon, margins, the button row, a window frame.
constexpr int kChromeWidth = 140;
constexpr int kChromeHeight = 160;
// The width a box of wrapped text keeps to, as Qt's own boxes do.
constexpr int kWrappedWidth = 500;

// QMessageBox wraps only between words and clips the rest of a word wider than the box (a
// long argument on the command line); its size never takes the screen into account. The text
// is shown instead wrapped at word boundaries or, for a word too long for a line, anywhere,
// and scrolls when even so it is taller than the screen, so that all of it can be read.
void showWrappedAnywhere(QMessageBox &box, const QString &text)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!label || !grid)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);

    auto *view = new QTextEdit(&box);
    view->setObjectName(QStringLiteral("tockbell_msgbox_text"));
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFont(label->font());
    view->document()->setDocumentMargin(0);
    // The platform's line ends inside a text are line breaks, not characters to draw.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    view->setPlainText(shown);
    view->setAccessibleName(box.windowTitle());
    view->setAccessibleDescription(text);

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(view->font());
    int natural = 0;
    for (const QString &line : shown.split(QLatin1Char('\n')))
        natural = qMax(natural, metrics.horizontalAdvance(line) + 1);
    const int widest = qMax(200, area.width() - kChromeWidth);
    const int width = natural <= widest ? natural : qMin(widest, qMax(kWrappedWidth, widest / 2));
    // The height the text takes at that width, laid out as the view will lay it out.
    QTextDocument measure;
    measure.setDefaultFont(view->font());
    measure.setDocumentMargin(0);
    QTextOption option = measure.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(option);
    measure.setPlainText(shown);
    measure.setTextWidth(width);
    const int tallest = qMax(100, area.height() - kChromeHeight);
    const int height = int(measure.size().height()) + 1;
    const bool scrolls = height > tallest;
    const int scrollBar = scrolls ? view->verticalScrollBar()->sizeHint().width() : 0;
    view->setFixedSize(width + scrollBar, qMin(height, tallest));
    // Only a text that scrolls takes the keyboard; otherwise Enter and Esc stay with the box.
    view->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
    view->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);

    label->hide();
    grid->addWidget(view, row, column, rowSpan, columnSpan);
}

} // namespace

void QtMessageBoxService::warning(const QString &text, const QString &title)
{
    // A title and a close box only, as a warning box has: Qt's box leaves the window manager
    // free to offer minimise and maximise.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, nullptr,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    box.setWindowIcon(QApplication::windowIcon());
    // Written with the Cyrillic О and К like every other button here; Qt's Russian one is Latin.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("&ОК"));
    showWrappedAnywhere(box, text);
    box.exec();
}

} // namespace tockbell
