#include "app/program.h"
#include "dialogs/frmabout.h"
#include "dialogs/frminput.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/widgets/label.h"
#include "platform/widgets/twips.h"
#include "support/fakes.h"
#include "support/whileshown.h"
#include "tray/frmtray.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;
using tockbell::test::WhileShown;

namespace {

// The screen's dpi is fixed when the application starts, so each dpi runs in a child process
// of this test, offscreen with a screen of that dpi; the child is told so by this variable.
constexpr char kChildDpi[] = "TOCKBELL_TEST_LOGICAL_DPI";
constexpr char kTestName[] = "Dpi.WindowsGrowWithTheFontsAndCutNoText";

std::string where(const QWidget *w)
{
    return (w->window()->windowTitle() + QStringLiteral(": ") + w->metaObject()->className() +
            QStringLiteral(" ") + w->property("text").toString() + w->property("title").toString())
        .toStdString();
}

// Where a control draws its text, in its parent's coordinates; null for a control without one.
// Labels overlap a little in the drawn layout (rows 240 twips apart, 255 high): what must not
// overlap is their text.
QRect textArea(QWidget *w)
{
    if (auto *label = qobject_cast<Label *>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        return label->style()
            ->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                           true, label->text())
            .translated(label->pos());
    }
    if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
        qobject_cast<QGroupBox *>(w))
        return w->geometry();
    return {};
}

// Every text of the window is drawn whole in its control, and no two texts overlap.
void expectTextsFit(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QFontMetrics fm = w->fontMetrics();
        if (auto *box = qobject_cast<QGroupBox *>(w)) {
            EXPECT_LE(fm.horizontalAdvance(box->title()), box->width()) << where(w);
        } else if (auto *label = qobject_cast<Label *>(w)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            EXPECT_LE(fm.horizontalAdvance(label->text()), label->contentsRect().width())
                << where(w);
            EXPECT_LE(fm.height(), label->contentsRect().height()) << where(w);
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            QString text = button->text();
            text.remove(QLatin1Char('&'));
            EXPECT_LT(fm.horizontalAdvance(text), button->width()) << where(w);
            EXPECT_LE(fm.height(), button->height()) << where(w);
        } else if (auto *check = qobject_cast<QAbstractButton *>(w)) {
            EXPECT_LE(check->sizeHint().width(), check->width()) << where(w);
            EXPECT_LE(fm.height(), check->height()) << where(w);
        } else if (auto *field = qobject_cast<QLineEdit *>(w)) {
            EXPECT_LE(fm.height(), field->height()) << where(w);
        }
        const QRect area = textArea(w);
        if (area.isNull())
            continue;
        for (QWidget *other :
             w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != w && other->isVisibleTo(window) && !other->isWindow()) {
                EXPECT_FALSE(area.intersects(textArea(other)))
                    << where(w) << " overlaps " << where(other);
            }
        }
    }
}

int px(double twips, double dpi)
{
    return int(roundHalfEven(twips * dpi / 1440));
}

void checkLayoutAt(double dpi)
{
    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), dpi);
    EXPECT_DOUBLE_EQ(twipsPerPixel(), 1440 / dpi);

    ProgramFixture fx;
    fx.startWithDefaults();
    fx.program().tray().MnuOpenSettings_Click();
    FrmSettings &dlg = fx.program().settingsForm();
    EXPECT_EQ(dlg.size(), QSize(px(6600, dpi), px(6840, dpi)));
    EXPECT_EQ(dlg.CmdOK->geometry(),
              QRect(px(3840, dpi), px(6360, dpi), px(1215, dpi), px(375, dpi)));
    expectTextsFit(&dlg);

    FrmInput &input = dlg.frmInput();
    input.iFormCaption = QStringLiteral("Текст заголовка");
    input.iTaskCaption = QStringLiteral("Введите текст заголовка сообщения:");
    input.iMaxLength = 40;
    input.iInString = QStringLiteral("Текст в заголовке");
    WhileShown<FrmInput> lookInput([&](FrmInput &w) {
        EXPECT_EQ(w.size(), QSize(px(4920, dpi), px(1680, dpi)));
        expectTextsFit(&w);
        w.close();
    });
    input.showModal();
    EXPECT_EQ(lookInput.runs, 1);

    WhileShown<FrmAbout> lookAbout([&](FrmAbout &w) {
        EXPECT_GE(w.width(), px(4920, dpi));
        EXPECT_EQ(w.height(), px(2040, dpi));
        expectTextsFit(&w);
        w.close();
    });
    dlg.LAbout_Click();
    EXPECT_EQ(lookAbout.runs, 1);
    dlg.CmdCancel_Click();

    fx.program().tray().MnuShowMessage_Click();
    FrmMessage &message = fx.program().messageForm();
    EXPECT_EQ(message.size(), QSize(px(4560, dpi), px(3480, dpi)));
    expectTextsFit(&message);
}

TEST(Dpi, WindowsGrowWithTheFontsAndCutNoText)
{
    if (qEnvironmentVariableIsSet(kChildDpi)) {
        checkLayoutAt(qEnvironmentVariable(kChildDpi).toDouble());
        return;
    }
    struct Case {
        int screenDpi;
        bool qtScaling;
        int logicalDpi;
    } cases[] = {
        {96, false, 96},
        {120, false, 120},
        {144, false, 144},
        {192, false, 192},
        // Qt's own scaling keeps the logical dpi at 96 and scales the pixels itself.
        {120, true, 96},
        {192, true, 96},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        const QString config = dir.filePath(QStringLiteral("screen-%1.json").arg(c.screenDpi));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0,
                   "width": 1920, "height": 1200, "logicalDpi": %1, "logicalBaseDpi": 96,
                   "dpr": 1}]})")
                       .arg(c.screenDpi)
                       .toUtf8());
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        if (c.qtScaling)
            env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
        else
            env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_FONT_DPI"));
        env.insert(QString::fromLatin1(kChildDpi), QString::number(c.logicalDpi));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QLatin1String(kTestName)});
        ASSERT_TRUE(child.waitForFinished(-1)) << c.screenDpi;
        const QString output = QString::fromUtf8(child.readAll());
        const bool ran = output.contains(QStringLiteral("[       OK ] ") + kTestName);
        EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && ran)
            << "screen " << c.screenDpi << " dpi, Qt scaling " << (c.qtScaling ? "on" : "off")
            << ":\n"
            << output.toStdString();
    }
}

} // namespace
