#pragma once

#include "platform/desktop/syscolor.h"

#include <QDialog>
#include <QFont>
#include <array>

class QComboBox;
class QFontDialog;
class QLabel;
class QLineEdit;

namespace tockbell {

// The font dialog with effects: Qt's font chooser and, beside its strikeout and underline, a
// colour choice of the sixteen basic colours (and the given colour when it is none of them),
// as the classic font dialog offers, under one pair of OK and Cancel buttons. It opens on the
// style of the family that draws the given font, and takes sizes with a fraction (10.5).
class FontColorDialog : public QDialog {
    Q_OBJECT
public:
    // Without effects there is no strikeout, underline or colour to choose.
    FontColorDialog(const QFont &font, RgbValue color, bool effects, QWidget *owner = nullptr);

    QFont currentFont() const;
    // The family must be one of the font list; a size that is not a usable font size is
    // left as it was.
    void setCurrentFont(const QFont &font);
    RgbValue currentColor() const;
    // A colour that is none of the basic ones is offered as "Другой".
    void setCurrentColor(RgbValue color);

    QFontDialog *fontChooser() const { return m_fonts; }
    QComboBox *colorChooser() const { return m_colors; }

    struct NamedColor {
        QRgb rgb;
        const char *name;
    };
    static const std::array<NamedColor, 16> &basicColors();

private:
    QLabel *placeColorChooser(bool effects);
    void takeFractionalSizes();
    void sizeTyped(const QString &text);
    void sizePicked(const QString &text);
    void showSize();
    void showSizeInSample();
    void showColorInSample();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QFontDialog *m_fonts = nullptr;
    QComboBox *m_colors = nullptr;
    // Qt's size field takes whole points only: ours stands in its place, and Qt's hidden one is
    // told the size whenever it is whole, so that Qt's list of sizes follows.
    QLineEdit *m_sizeEdit = nullptr;
    QLineEdit *m_qtSizeEdit = nullptr;
    QWidget *m_sizeList = nullptr;
    qreal m_pointSize = 0;
    bool m_tellingQt = false;
};

} // namespace tockbell
