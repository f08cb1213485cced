#include "platform/widgets/textbox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace tockbell {
namespace {

bool isBreak(QChar ch)
{
    switch (ch.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool hasBreak(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isBreak);
}

} // namespace

TextBox::TextBox(const QString &text, QWidget *parent) : QLineEdit(oneLine(text), parent)
{
    connect(this, &QLineEdit::textChanged, this, &TextBox::keepOnOneLine);
}

QString TextBox::oneLine(const QString &text)
{
    if (!hasBreak(text))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!isBreak(ch)) {
            line += ch;
            continue;
        }
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        line += QLatin1Char(' ');
    }
    return line;
}

// QLineEdit keeps the breaks of whatever it is given, and counts them against its maximum
// length before anything could replace them: every way in that inserts text comes here first.
void TextBox::pasteOneLine(QClipboard::Mode mode)
{
    if (isReadOnly())
        return;
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty() || hasSelectedText())
        insert(oneLine(text));
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event != QKeySequence::Paste) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Ctrl+Shift+Insert pastes the X11 selection, as in Qt's own line edit.
    const bool selection = QGuiApplication::clipboard()->supportsSelection() &&
                           event->key() == Qt::Key_Insert &&
                           event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    pasteOneLine(selection ? QClipboard::Selection : QClipboard::Clipboard);
    event->accept();
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        pasteOneLine(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TextBox::dropEvent(QDropEvent *event)
{
    const QMimeData *given = event->mimeData();
    if (!given || !given->hasText() || !hasBreak(given->text())) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData flattened;
    flattened.setText(oneLine(given->text()));
    QDropEvent drop(event->position(), event->possibleActions(), &flattened, event->buttons(),
                    event->modifiers(), event->type());
    drop.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void TextBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    const QString pasteText = QLineEdit::tr("&Paste");
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(pasteText)) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { pasteOneLine(QClipboard::Clipboard); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Text set from code, or committed by an input method, has not come through the paste: it is
// put on one line once it is in.
void TextBox::keepOnOneLine()
{
    const QString current = text();
    if (!hasBreak(current))
        return;
    const int cursor = cursorPosition();
    setText(oneLine(current));
    setCursorPosition(std::min(cursor, int(text().size())));
}

} // namespace tockbell
