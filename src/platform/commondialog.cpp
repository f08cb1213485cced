#include "platform/commondialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <cmath>

namespace tockbell {

CommonDialog::CommonDialog(QWidget *owner) : m_owner(owner) {}

int CommonDialog::run(QDialog &dialog)
{
    if (m_driver)
        return m_driver(dialog);
    return dialog.exec();
}

bool CommonDialog::ShowColor()
{
    if (Color > kMaxRgbValue)
        return false;
    QColorDialog dialog(m_owner);
    // Without CC_RGBINIT the dialog starts from its own choice, as the classic one does.
    if (Flags & CC_RGBINIT)
        dialog.setCurrentColor(toQColor(Color));
    if (run(dialog) == QDialog::Accepted)
        Color = fromQColor(dialog.currentColor());
    return true;
}

bool CommonDialog::ShowFont()
{
    if (Color > kMaxRgbValue || !std::isfinite(FontSize) || FontSize <= 0)
        return false;
    QFont font;
    font.setFamily(FontName);
    // A name the font list does not have ("Arial" on Linux) would leave the dialog on some
    // other family; offer the family the name is actually drawn with.
    if (!QFontDatabase::hasFamily(FontName))
        font.setFamily(QFontInfo(font).family());
    font.setPointSizeF(FontSize);
    font.setBold(FontBold);
    font.setItalic(FontItalic);
    font.setUnderline(FontUnderline);
    font.setStrikeOut(FontStrikethru);

    QFontDialog dialog(font, m_owner);
    if (run(dialog) != QDialog::Accepted)
        return true;
    const QFont chosen = dialog.currentFont();
    // The settings keep a typeface name of at most 31 characters; a longer one could not be
    // loaded again, so it is refused like an unusable value.
    const QString family = chosen.family();
    if (family.isEmpty() || family.size() > kMaxFontNameLength)
        return false;
    // Qt's dialog offers no font colour: Color stays as given.
    FontName = family;
    FontSize = float(chosen.pointSizeF());
    FontBold = chosen.bold();
    FontItalic = chosen.italic();
    if (Flags & CF_EFFECTS) {
        FontUnderline = chosen.underline();
        FontStrikethru = chosen.strikeOut();
    }
    return true;
}

bool CommonDialog::ShowOpen()
{
    QFileDialog dialog(m_owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    if (!DialogTitle.isEmpty())
        dialog.setWindowTitle(DialogTitle);
    const QStringList filters = qtNameFilters(Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    // A pattern as the initial name ("*.wav") only repeats the filter; a name is offered.
    if (!FileName.isEmpty() && !FileName.contains(QLatin1Char('*')) &&
        !FileName.contains(QLatin1Char('?')))
        dialog.selectFile(FileName);

    QString chosen;
    if (run(dialog) == QDialog::Accepted)
        chosen = dialog.selectedFiles().value(0);
    if ((Flags & OFN_FILEMUSTEXIST) && !chosen.isEmpty() && !QFileInfo(chosen).isFile())
        chosen.clear();
    FileName = chosen;
    return true;
}

QStringList CommonDialog::qtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns =
            parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        if (patterns.trimmed().isEmpty())
            continue;
        result << parts[i] + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return result;
}

} // namespace tockbell
