#pragma once

#include <QList>
#include <QTextLayout>

class QFont;
class QString;

namespace tockbell {

// The stretches of text that an italic font cannot draw and its upright face can, set upright.
// Some scripts have no italic face at all (no italic face here covers Arabic); Qt then looks
// for the script only among other families' italic faces, finds none, and draws boxes. Empty
// for an upright font.
QList<QTextLayout::FormatRange> uprightWhereItalicLacks(const QString &text, const QFont &font);

} // namespace tockbell
