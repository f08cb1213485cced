#include "dialogs/frmabout.h"
#include "dialogs/frminput.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/syscolor.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/colorbox.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "support/whileshown.h"
#include "tray/frmtray.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;
using tockbell::test::WhileShown;

namespace {

QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(which) : QString();
}

QString nameOf(QWidget *widget)
{
    return accessibleText(widget, QAccessible::Name);
}

QString describe(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
           widget->objectName();
}

// What a user acts on: buttons, check boxes, fields, colour boxes, and labels acting as links
// (the only labels that take the focus).
bool isInteractive(QWidget *widget)
{
    return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
           qobject_cast<ColorBox *>(widget) ||
           (qobject_cast<QLabel *>(widget) && (widget->focusPolicy() & Qt::TabFocus));
}

// Every interactive widget of the window has a name without a mnemonic marker; returns how
// many there were.
int expectAllNamed(QWidget &window)
{
    int count = 0;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (!isInteractive(w))
            continue;
        ++count;
        const QString name = nameOf(w);
        EXPECT_FALSE(name.trimmed().isEmpty()) << describe(w).toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('&'))) << name.toStdString();
    }
    return count;
}

// The mnemonic captions of a window's buttons and check boxes differ from each other.
void expectDistinctMnemonics(QWidget &window, int expectedCount)
{
    QSet<QKeySequence> seen;
    int count = 0;
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        if (mnemonic.isEmpty())
            continue;
        ++count;
        EXPECT_FALSE(seen.contains(mnemonic)) << b->text().toStdString();
        seen.insert(mnemonic);
    }
    EXPECT_EQ(count, expectedCount);
}

struct A11yFixture {
    ProgramFixture fx;
    A11yFixture() { fx.startWithDefaults(); }
    FrmSettings &dlg() { return fx.program().settingsForm(); }
    void open()
    {
        fx.program().tray().MnuOpenSettings_Click();
        dlg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg()));
    }
};

TEST(Accessibility, EverySettingsControlIsNamed)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    // 3 buttons, 7 editors, 5 check boxes, 2 colour boxes, the About link.
    EXPECT_EQ(expectAllNamed(dlg), 18);

    EXPECT_EQ(nameOf(dlg.CmdOK), QStringLiteral("ОК"));
    EXPECT_EQ(nameOf(dlg.CmdCancel), QStringLiteral("Отмена"));
    EXPECT_EQ(nameOf(dlg.CmdTest), QStringLiteral("Показать..."));
    EXPECT_EQ(nameOf(dlg.CPlaySound), QStringLiteral("Воспроизводить звук при показе сообщения"));
    EXPECT_EQ(nameOf(dlg.CRoundedEffect), QStringLiteral("Использовать эффект закругления углов"));
    EXPECT_EQ(nameOf(dlg.CHotKeys),
              QStringLiteral("Реагировать на горячие клавиши (Ctrl+Shift+F1)"));
    EXPECT_EQ(nameOf(dlg.LAbout), QStringLiteral("Просмотреть сведения об этой программе..."));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.LAbout)->role(), QAccessible::Link);

    const std::pair<QPushButton *, const char *> editors[] = {
        {dlg.CmdEnterCaptionString, "Изменить текст заголовка"},
        {dlg.CmdEnterMessageString, "Изменить текст сообщения"},
        {dlg.CmdBrowseFormColor, "Выбрать фон окна"},
        {dlg.CmdBrowseMessageColor, "Выбрать фон сообщения"},
        {dlg.CmdBrowseFont, "Выбрать шрифт сообщения"},
        {dlg.CmdBrowseSoundString, "Выбрать аудио файл"},
        {dlg.CmdEnterMessageTime, "Изменить время показа"},
    };
    for (const auto &[button, name] : editors)
        EXPECT_EQ(nameOf(button), QString::fromUtf8(name));
}

TEST(Accessibility, ColourBoxesTellTheirColour)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    EXPECT_EQ(nameOf(dlg.PFormColor), QStringLiteral("Фон окна"));
    EXPECT_EQ(nameOf(dlg.PMessageColor), QStringLiteral("Фон сообщения"));
    // Store form is 0xBBGGRR.
    dlg.PFormColor->setBackColor(0x563412);
    dlg.PMessageColor->setBackColor(0x00FFAB);
    EXPECT_EQ(accessibleText(dlg.PFormColor, QAccessible::Description), QStringLiteral("#123456"));
    EXPECT_EQ(accessibleText(dlg.PMessageColor, QAccessible::Description),
              QStringLiteral("#ABFF00"));
}

TEST(Accessibility, ValueLabelsAreNamedByTheirCaptionAndDescribedByTheirValue)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    const std::pair<Label *, const char *> values[] = {
        {dlg.LCaptionString, "Текст заголовка"}, {dlg.LMessageString, "Текст сообщения"},
        {dlg.LFontName, "Шрифт сообщения"},      {dlg.LSoundString, "Аудио файл"},
        {dlg.LMessageTime, "Время показа"},
    };
    for (const auto &[label, caption] : values) {
        label->setCaption(QStringLiteral("значение ") + QString::fromUtf8(caption));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(caption));
        EXPECT_EQ(iface->text(QAccessible::Description), label->caption());
        QStringList labelledBy;
        for (const auto &[other, relation] : iface->relations(QAccessible::Label))
            labelledBy << other->text(QAccessible::Name);
        EXPECT_TRUE(labelledBy.contains(QString::fromUtf8(caption) + QLatin1Char(':')))
            << labelledBy.join(QLatin1Char('|')).toStdString();
    }
}

TEST(Accessibility, TheAboutLinkIsReachedWithTabAfterTheLastCheckBoxAndOpensWithEnterOrSpace)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    ASSERT_EQ(dlg.focusWidget(), dlg.CmdOK);
    EXPECT_FALSE(dlg.LAbout->font().underline());
    int tabs = 0;
    while (dlg.focusWidget() != dlg.LAbout && tabs < 30) {
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
        ++tabs;
        if (tabs == 14) {
            EXPECT_EQ(dlg.focusWidget(), dlg.CHotKeys);
        }
    }
    ASSERT_EQ(dlg.focusWidget(), dlg.LAbout);
    EXPECT_EQ(tabs, 15);
    EXPECT_TRUE(dlg.LAbout->font().underline()) << "the focus is visible";
    EXPECT_EQ(dlg.LAbout->font().family(), dlg.CHotKeys->font().family());
    EXPECT_EQ(dlg.LAbout->font().pointSizeF(), dlg.CHotKeys->font().pointSizeF());

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        WhileShown<FrmAbout> about([](FrmAbout &box) { QTest::keyClick(&box, Qt::Key_Escape); });
        QTest::keyClick(dlg.LAbout, key);
        EXPECT_EQ(about.runs, 1) << key;
        EXPECT_TRUE(dlg.isVisible()) << key;
        ASSERT_NE(dlg.frmAboutIfCreated(), nullptr);
        EXPECT_FALSE(dlg.frmAboutIfCreated()->isVisible()) << key;
        EXPECT_EQ(dlg.LAbout->foreColor(), GetSysColor(COLOR_HIGHLIGHT)) << key;
    }

    // Tab goes on round to OK, and the link no longer shows the focus.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(dlg.LAbout, Qt::Key_Tab);
    EXPECT_EQ(dlg.focusWidget(), dlg.CmdOK);
    EXPECT_FALSE(dlg.LAbout->font().underline());
}

TEST(Accessibility, TheAboutLinkPressActionIsTheClick)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    QAccessibleActionInterface *actions =
        QAccessible::queryAccessibleInterface(dlg.LAbout)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    WhileShown<FrmAbout> about([](FrmAbout &box) { box.CmdOK->click(); });
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(about.runs, 1);
}

TEST(Accessibility, AltWithACheckBoxMnemonicTogglesIt)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    expectDistinctMnemonics(dlg, 8);
    for (CheckBox *box :
         {dlg.CPlaySound, dlg.CTransEffect, dlg.CRoundedEffect, dlg.CAlwaysOnTop, dlg.CHotKeys}) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(box->text());
        ASSERT_FALSE(mnemonic.isEmpty()) << box->text().toStdString();
        const Qt::Key key = mnemonic[0].key();
        EXPECT_GE(int(key), 0x0410) << "a Cyrillic letter";
        EXPECT_LE(int(key), 0x042F) << "a Cyrillic letter";
        const int before = box->value();
        const QString letter = QString(QChar(char16_t(key))).toLower();
        QTest::sendKeyEvent(QTest::Click, &dlg, key, letter, Qt::AltModifier);
        // A mnemonic clicks the box the way the space bar does, a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->value() != before; }))
            << box->text().toStdString();
        EXPECT_EQ(box->value(), before ? 0 : 1);
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
}

TEST(Accessibility, InputDialogFieldIsNamedByThePrompt)
{
    A11yFixture f;
    f.open();
    FrmSettings &dlg = f.dlg();
    bool looked = false;
    WhileShown<FrmInput> look([&](FrmInput &input) {
        looked = true;
        EXPECT_EQ(expectAllNamed(input), 3);
        expectDistinctMnemonics(input, 2);
        EXPECT_EQ(nameOf(input.TString), QStringLiteral("Введите текст заголовка сообщения:"));
        EXPECT_EQ(nameOf(input.CmdOK), QStringLiteral("ОК"));
        EXPECT_EQ(nameOf(input.CmdCancel), QStringLiteral("Отмена"));
        const auto labelledBy =
            QAccessible::queryAccessibleInterface(input.TString)->relations(QAccessible::Label);
        ASSERT_EQ(labelledBy.size(), 1);
        EXPECT_EQ(labelledBy[0].first->object(), input.LTask);
        input.CmdCancel->click();
    });
    dlg.CmdEnterCaptionString->click();
    EXPECT_TRUE(looked);
}

TEST(Accessibility, TheAboutMailLinkIsReachedWithTabAndOpensWithEnter)
{
    A11yFixture f;
    FrmAbout &about = f.dlg().frmAbout();
    bool looked = false;
    WhileShown<FrmAbout> drive([&](FrmAbout &box) {
        looked = true;
        EXPECT_EQ(expectAllNamed(box), 2);
        expectDistinctMnemonics(box, 1);
        EXPECT_EQ(nameOf(box.LMail), box.LMail->caption());
        EXPECT_EQ(accessibleText(box.LMail, QAccessible::Description),
                  QStringLiteral("Электронная почта"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box.LMail)->role(), QAccessible::Link);
        EXPECT_EQ(nameOf(box.CmdOK), QStringLiteral("ОК"));

        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        ASSERT_EQ(QApplication::focusWidget(), box.CmdOK);
        QTest::keyClick(box.CmdOK, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box.LMail);
        EXPECT_TRUE(box.LMail->font().underline());
        QTest::keyClick(box.LMail, Qt::Key_Return);
        EXPECT_EQ(f.fx.openedUrls.size(), 1u);
        QTest::keyClick(box.LMail, Qt::Key_Space);
        EXPECT_EQ(f.fx.openedUrls.size(), 2u);
        EXPECT_EQ(box.LMail->foreColor(), GetSysColor(COLOR_HIGHLIGHT));
        QTest::keyClick(box.LMail, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), box.CmdOK);
        EXPECT_FALSE(box.LMail->font().underline());
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    about.showModal();
    EXPECT_TRUE(looked);
    ASSERT_EQ(f.fx.openedUrls.size(), 2u);
    EXPECT_EQ(f.fx.openedUrls[0], QUrl(QStringLiteral("mailto:") + about.LMail->caption()));
}

TEST(Accessibility, TheNotificationExposesItsCaptionAndMessage)
{
    A11yFixture f;
    FrmSettings &dlg = f.dlg();
    dlg.LCaptionString->setCaption(QStringLiteral("Обед"));
    dlg.LMessageString->setCaption(QStringLiteral("Пора идти в столовую"));
    FrmMessage &msg = f.fx.program().messageForm();
    msg.InitMessageForm();
    msg.showModeless();

    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&msg);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Обед"));
    EXPECT_EQ(window->text(QAccessible::Description), QStringLiteral("Пора идти в столовую"));
    EXPECT_EQ(nameOf(msg.LMessageCaption), QStringLiteral("Обед"));
    EXPECT_EQ(nameOf(msg.LMessage), QStringLiteral("Пора идти в столовую"));

    // Both texts are among the window's accessible children, where a screen reader walks.
    QStringList childNames;
    for (int i = 0; i < window->childCount(); ++i)
        childNames << window->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(childNames.contains(QStringLiteral("Обед")));
    EXPECT_TRUE(childNames.contains(QStringLiteral("Пора идти в столовую")));
    EXPECT_EQ(expectAllNamed(msg), 0) << "the notification has no controls";

    // A later showing tells the new texts.
    dlg.LCaptionString->setCaption(QStringLiteral("Ужин"));
    msg.InitMessageForm();
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Ужин"));
}

TEST(Accessibility, TheNotificationIsAnAlertWhoseIconSaysWhichItIs)
{
    A11yFixture f;
    FrmMessage &msg = f.fx.program().messageForm();
    ProgramSettings &program = f.fx.program().programSettings();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&msg);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::AlertMessage);

    // What a screen reader meets among the window's children: every one named; the picture
    // sources never, the icon only while it shows a picture.
    auto children = [&] {
        std::vector<std::pair<QAccessible::Role, QString>> result;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface *child = window->child(i);
            EXPECT_EQ(window->indexOfChild(child), i);
            EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << child->role();
            EXPECT_NE(child->object(), msg.ICritical);
            EXPECT_NE(child->object(), msg.IInformation);
            result.emplace_back(child->role(), child->text(QAccessible::Name));
        }
        return result;
    };
    auto iconName = [&] {
        QString name;
        for (const auto &[role, text] : children())
            if (role == QAccessible::Graphic)
                name = text;
        return name;
    };
    const std::pair<std::vector<int>, const char *> cases[] = {
        {{1}, "Ошибка"},
        {{2}, "Предупреждение"},
        {{3}, "Вопрос"},
        {{4}, "Информация"},
        {{2, 7}, "Предупреждение"},
        {{3, -1}, "Вопрос"},
        {{0}, ""},
        {{0, 9}, ""},
    };
    for (const auto &[values, name] : cases) {
        for (int value : values) {
            program.MessageIcon = value;
            msg.InitMessageForm();
        }
        msg.showModeless();
        EXPECT_EQ(iconName(), QString::fromUtf8(name)) << values.back();
        // The caption line and the message text, with the icon when there is one.
        EXPECT_EQ(children().size(), *name ? 3u : 2u) << values.back();
        msg.hide();
    }
}

} // namespace
