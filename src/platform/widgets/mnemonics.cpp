#include "platform/widgets/mnemonics.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace tockbell {
namespace {

// Where the mnemonic letter stands in text, or -1; "&&" is a written ampersand.
qsizetype mnemonicIndex(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

QString textOf(const QWidget *widget)
{
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->textFormat() == Qt::RichText ? QString() : label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    return {};
}

void setTextOf(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(text);
}

} // namespace

QChar mnemonicOf(const QString &text)
{
    const qsizetype at = mnemonicIndex(text);
    return at < 0 ? QChar() : text[at].toUpper();
}

QString withMnemonicMoved(const QString &text, const QSet<QChar> &taken)
{
    const qsizetype at = mnemonicIndex(text);
    QString plain = text;
    if (at > 0)
        plain.remove(at - 1, 1);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (plain[i].isLetterOrNumber() && !taken.contains(plain[i].toUpper())) {
            plain.insert(i, QLatin1Char('&'));
            return plain;
        }
    }
    return text;
}

void makeMnemonicsUnique(QWidget *root, const QList<QWidget *> &own)
{
    QSet<QChar> taken;
    for (const QWidget *widget : own) {
        if (const QChar letter = mnemonicOf(textOf(widget)); !letter.isNull())
            taken.insert(letter);
    }
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (own.contains(widget))
            continue;
        QString text = textOf(widget);
        if (mnemonicOf(text).isNull())
            continue;
        if (taken.contains(mnemonicOf(text))) {
            text = withMnemonicMoved(text, taken);
            setTextOf(widget, text);
        }
        taken.insert(mnemonicOf(text));
    }
}

} // namespace tockbell
