#pragma once

#include "platform/desktop/syscolor.h"

#include <QLabel>
#include <memory>

class QTextLayout;

namespace tockbell {

// A caption label: plain text only (a stored caption such as "<b>" is shown as typed), with
// the classic alignment codes and a text colour in store form. Left and right mean the sides of
// the box whatever the direction of the script. A word-wrapping label breaks a word that is wider
// than the box anywhere, as the classic label does, instead of letting it run past the edge.
// Text that an italic font's faces cannot draw (Arabic) is drawn upright, by a face that can.
class Label : public QLabel {
    Q_OBJECT
public:
    enum Alignment : int { AlignLeftCode = 0, AlignRightCode = 1, AlignCenterCode = 2 };

    explicit Label(const QString &caption, QWidget *parent = nullptr);
    ~Label() override;

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // For a label that holds a value of any length: the caption is kept whole, but QLabel, which
    // lays out all of its text() at every paint, is handed only the part the box can show.
    void setShowsOnlyWhatFits(bool on);

    int alignmentCode() const { return m_alignment; }
    // Refuses codes other than 0, 1 and 2.
    bool setAlignmentCode(int code);

    RgbValue foreColor() const { return m_foreColor; }
    // Refuses values outside 0..0xFFFFFF.
    bool setForeColor(RgbValue color);

    // Qt fonts have no character set; the value is kept so that it is written back as loaded.
    int charset() const { return m_charset; }
    bool setCharset(int charset);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QTextLayout &wrappedLayout(const QRect &box);
    // Hands QLabel what the box can show of the caption, when that has changed.
    void updateShown();

    QString m_caption;
    bool m_showsOnlyWhatFits = false;
    // What the shown part was cut for.
    struct ShownFor {
        QSize size;
        bool wordWrap = false;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const ShownFor &) const = default;
    };
    ShownFor m_shownFor;

    int m_alignment = AlignLeftCode;
    RgbValue m_foreColor = 0;
    int m_charset = 1;

    // The lines of a wrapping label, kept between repaints; remade when what they were laid out
    // from changes.
    struct Laid;
    std::unique_ptr<Laid> m_laid;
};

} // namespace tockbell
