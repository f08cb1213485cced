#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace tockbell {

// A one-line text box. Text that comes with line breaks (pasted, dropped, the X11 selection
// pasted with the middle button, or set from code) is kept on one line, each break becoming a
// space, and the maximum length counts the text as kept.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(const QString &text = QString(), QWidget *parent = nullptr);

    // Each line break as one space. A break is CR LF, LF, CR, VT, FF, NEL, LS or PS, the
    // mandatory breaks of Unicode line breaking.
    static QString oneLine(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void pasteOneLine(QClipboard::Mode mode);
    void keepOnOneLine();
};

} // namespace tockbell
