#include "platform/widgets/commondialog.h"

#include "platform/widgets/centreonscreen.h"
#include "platform/widgets/fontcolordialog.h"
#include "platform/widgets/fontlimits.h"
#include "platform/widgets/mnemonics.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>

namespace tockbell {

CommonDialog::CommonDialog(QWidget *owner) : m_owner(owner) {}

int CommonDialog::run(QDialog &dialog)
{
    if (m_owner)
        centreOverOwnerWhenShown(&dialog);
    if (m_driver)
        return m_driver(dialog);
    return dialog.exec();
}

bool CommonDialog::ShowColor()
{
    if (Color > kMaxRgbValue)
        return false;
    QColorDialog dialog(m_owner);
    // Qt's own dialog on every desktop, with the buttons every other dialog of the program has.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
        if (ok && cancel) {
            ok->setText(QStringLiteral("&ОК"));
            cancel->setText(QStringLiteral("От&мена"));
            makeMnemonicsUnique(&dialog, {ok, cancel});
        }
    }
    // Without CC_RGBINIT the dialog starts from its own choice, as the classic one does.
    if (Flags & CC_RGBINIT)
        dialog.setCurrentColor(toQColor(Color));
    if (run(dialog) == QDialog::Accepted)
        Color = fromQColor(dialog.currentColor());
    return true;
}

bool CommonDialog::ShowFont()
{
    if (Color > kMaxRgbValue || !isUsableFontSize(FontSize))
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

    const bool effects = Flags & CF_EFFECTS;
    FontColorDialog dialog(font, Color, effects, m_owner);
    const QFont offered = dialog.currentFont();
    if (run(dialog) != QDialog::Accepted)
        return true;
    // What the user left as offered is returned as it was given: the name of a family drawn by
    // another, the size to its last digit, the weight and slant the style was found from.
    const QFont chosen = dialog.currentFont();
    const bool otherFamily = chosen.family() != offered.family();
    if (otherFamily && !isUsableTypefaceName(chosen.family()))
        return false;
    if (otherFamily)
        FontName = chosen.family();
    if (chosen.pointSizeF() != offered.pointSizeF())
        FontSize = float(chosen.pointSizeF());
    if (otherFamily || chosen.styleName() != offered.styleName()) {
        FontBold = chosen.bold();
        FontItalic = chosen.italic();
    }
    if (effects) {
        Color = dialog.currentColor();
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
    // Qt's own dialog on every desktop: only there can a filter keep its label while matching
    // otherwise (below).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QStringList labels = qtNameFilters(Filter);
    if (!labels.isEmpty()) {
        // "*.*" means every file, but in Qt it matches only names with a dot: the dialog
        // matches with "*" and shows the label as given.
        QStringList filters;
        for (const QString &label : labels)
            filters << matchEveryFile(label);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
        if (auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count() && i < labels.size(); ++i)
                types->setItemText(i, labels[i]);
        }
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

QString CommonDialog::matchEveryFile(const QString &nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !nameFilter.endsWith(QLatin1Char(')')))
        return nameFilter;
    QStringList patterns =
        nameFilter.mid(open + 1, nameFilter.size() - open - 2).split(QLatin1Char(' '));
    for (QString &pattern : patterns) {
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
    }
    return nameFilter.left(open + 1) + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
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
