#include "app/stylexp.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace tockbell {

void InitXPStyles()
{
    // Qt picks the desktop's style; where that style is not installed, the portable one is
    // used rather than the bare fallback. Nothing here may stop the start.
    if (!QApplication::style() || QApplication::style()->name().isEmpty()) {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
}

} // namespace tockbell
