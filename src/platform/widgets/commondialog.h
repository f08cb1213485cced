#pragma once

#include "platform/desktop/syscolor.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

namespace tockbell {

// The colour, font and open-file dialogs behind one set of properties: the caller fills them
// in, runs ShowColor, ShowFont or ShowOpen, and reads them back. A cancelled colour or font
// dialog leaves the properties as they were given; a cancelled open-file dialog empties
// FileName.
class CommonDialog {
public:
    enum Flag : std::uint32_t {
        CC_RGBINIT = 0x1,
        CF_EFFECTS = 0x100,
        OFN_FILEMUSTEXIST = 0x1000,
    };

    // Stands in for the user: gets the dialog, set up but not shown, changes it as a user
    // would, and returns QDialog::Accepted or QDialog::Rejected. The dialogs are a
    // QColorDialog, a FontColorDialog and a QFileDialog.
    using Driver = std::function<int(QDialog &dialog)>;

    // The dialogs are modal over owner.
    explicit CommonDialog(QWidget *owner = nullptr);

    RgbValue Color = 0;
    std::uint32_t Flags = 0;
    QString FontName;
    float FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethru = false;
    QString DialogTitle;
    QString FileName;
    QString Filter;

    // Each returns false, with nothing changed and nothing shown, when the given values make
    // no dialog, or when the chosen font is one the settings cannot hold.
    bool ShowColor();
    bool ShowFont();
    bool ShowOpen();

    void setDriver(Driver driver) { m_driver = std::move(driver); }

    // "Text|*.a;*.b|All|*.*" as Qt name filters: "Text (*.a *.b)", "All (*.*)".
    static QStringList qtNameFilters(const QString &filter);
    // The name filter the dialog matches with: "*.*" becomes "*", so that names without a
    // dot count as files too.
    static QString matchEveryFile(const QString &nameFilter);

private:
    int run(QDialog &dialog);

    QWidget *m_owner;
    Driver m_driver;
};

} // namespace tockbell
