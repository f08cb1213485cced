#pragma once

#include <QList>
#include <QSet>
#include <QString>

class QWidget;

namespace tockbell {

// The letter after the single '&' of a control's text, in upper case; null when there is none.
QChar mnemonicOf(const QString &text);

// The text with its '&' moved before its first letter or digit that is not taken; the text as
// it is when every one is.
QString withMnemonicMoved(const QString &text, const QSet<QChar> &taken);

// Gives every mnemonic among the labels, buttons and group boxes under root to one control only,
// so that Alt and the letter always reach the control that shows it: a control whose letter
// one of own has, or a control before it took, moves to the next free letter of its text. Qt's
// own dialogs, translated, take letters our buttons have ("П&одчёркнутый" and "&ОК").
void makeMnemonicsUnique(QWidget *root, const QList<QWidget *> &own);

} // namespace tockbell
