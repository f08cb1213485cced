#pragma once

#include "platform/syscolor.h"

#include <QLabel>

namespace tockbell {

// A caption label: plain text only (a stored caption such as "<b>" is shown as typed), with
// the classic alignment codes and a text colour in store form.
class Label : public QLabel {
    Q_OBJECT
public:
    enum Alignment : int { AlignLeftCode = 0, AlignRightCode = 1, AlignCenterCode = 2 };

    explicit Label(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString &caption) { setText(caption); }

    int alignmentCode() const { return m_alignment; }
    // Refuses codes other than 0, 1 and 2.
    bool setAlignmentCode(int code);

    RgbValue foreColor() const { return m_foreColor; }
    // Refuses values outside 0..0xFFFFFF.
    bool setForeColor(RgbValue color);

    // Qt fonts have no character set; the value is kept so that it is written back as loaded.
    int charset() const { return m_charset; }
    bool setCharset(int charset);

private:
    int m_alignment = AlignLeftCode;
    RgbValue m_foreColor = 0;
    int m_charset = 1;
};

} // namespace tockbell
