#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tockbell {

// Qt names a value label by its value and a colour box not at all, and knows no label that acts
// as a link. These give such widgets their accessible texts; value and press are called at
// each query, so a screen reader always gets what the widget holds now, whoever changed it.

// name stays fixed; value is the description; caption, when given, is the widget's label.
void describeValue(QWidget *widget, const QString &name, QWidget *caption,
                   std::function<QString()> value);

// A link named by its label text, with a press action.
void describeLink(QWidget *label, std::function<void()> press);

} // namespace tockbell
