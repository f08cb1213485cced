#include "platform/widgets/messagebox.h"
#include "support/whileshown.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::WhileShown;

namespace {

TEST(WarningBox, TheWholeTextCanBeReadWithinTheScreen)
{
    const QString head = QStringLiteral("Получена неизвестная командная строка!\r\nСодержание: ");
    struct Case {
        const char *name;
        QString argument;
        bool scrolls;
    } cases[] = {
        {"short", QStringLiteral("abc"), false},
        {"one long word", QStringLiteral("/LONG") + QString(300, QLatin1Char('x')), false},
        {"longer than the screen", QStringLiteral("/LONG") + QString(5000, QLatin1Char('x')), true},
        {"the longest argument", QString(131072, QLatin1Char('x')), true},
    };
    for (const Case &c : cases) {
        const QString text = head + c.argument;
        int shown = 0;
        WhileShown<QMessageBox> look([&](QMessageBox &box) {
            ++shown;
            const QRect area = box.screen()->availableGeometry();
            EXPECT_TRUE(area.contains(box.frameGeometry())) << c.name;
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Токбелл")) << c.name;
            EXPECT_EQ(box.icon(), QMessageBox::Warning) << c.name;
            // Cyrillic О and К, as every other button of the program reads; Qt's own Russian
            // "OK" is Latin.
            EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("&ОК")) << c.name;
            auto *view = box.findChild<QTextEdit *>();
            ASSERT_NE(view, nullptr) << c.name;
            EXPECT_TRUE(view->isVisible()) << c.name;
            // All of it, as received, the line break of the first line aside.
            EXPECT_EQ(view->toPlainText(),
                      QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
                << c.name;
            // No line runs past the view; what is below its bottom scrolls into view.
            QTextDocument *document = view->document();
            EXPECT_LE(document->size().width(), view->viewport()->width() + 1) << c.name;
            QScrollBar *scroll = view->verticalScrollBar();
            EXPECT_EQ(scroll->isVisible(), c.scrolls) << c.name;
            EXPECT_GE(view->viewport()->height() + scroll->maximum(),
                      int(document->size().height()) - 1)
                << c.name;
            box.button(QMessageBox::Ok)->click();
        });
        QtMessageBoxService().warning(text, QStringLiteral("Токбелл"));
        EXPECT_EQ(shown, 1) << c.name;
    }
}

} // namespace
