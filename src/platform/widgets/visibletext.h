#pragma once

#include <QSize>
#include <QString>

namespace tockbell {

// How a label box places its plain text.
struct TextBox {
    QSize size; // pixels
    bool wordWrap = false;
    bool leftAligned = true; // lines start at the left edge
    bool topAligned = true;  // the first line at the top edge
};

// The beginning of text that a box of the given size in pixels can show, however it lays the
// text out, so that a huge text is not laid out at every repaint; the rest could never be seen.
// Nothing that would be seen is left out: no line is lower than a pixel and no character that
// takes room is narrower than one, and characters that take none (marks, format and control
// characters) are not counted, up to 16384 marks and 65536 others. A surrogate pair is never
// split.
QString visibleBeginning(const QString &text, QSize box);

// The part of text that a label box can show, so that a huge text is not laid out at every
// paint; drawn in the box, it looks exactly as the whole text would. The text itself when all
// of it may be seen. No line is lower than a pixel and no character that takes room narrower
// than one; characters that take none (marks, format and control characters) are kept up to
// 16384 marks and 65536 others.
//
// Wrapped, the text is cut as visibleBeginning cuts it. Unwrapped, lines below the box are left
// out and each line is cut where it leaves the box: after its beginning when the text up to there
// runs left to right, before its end when the line is right-to-left script only (its end is what
// a left edge shows). Any other long line (mixed directions, numbers in right-to-left script,
// direction marks, a line after right-to-left script, or a box that does not start lines at its
// left edge) is kept up to its first 16384 characters that take room: it looks as before unless
// it is longer than that.
QString visibleText(const QString &text, const TextBox &box);

} // namespace tockbell
