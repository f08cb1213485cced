// tockbell-bigtext: what a long message costs, in one process built as main() builds it, on a
// display with a tray (xcb). The program goes resident with the default message and shows both
// windows once, so that what a first showing costs whatever the message is paid; then the store
// gets a message of BYTES bytes (ASCII words, so bytes and characters are one), the settings
// are read, the settings dialog is opened and closed with Esc, the notification is shown and
// closed with Esc. Prints the times and how much memory the message added at each step.
//
//   tockbell-bigtext BYTES

#include "benchprogram.h"
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/widgets/label.h"
#include "tray/frmtray.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

using namespace tockbell;
using bench::waitFor;

namespace {

QString message(qsizetype bytes)
{
    static const QString words = QStringLiteral("time for lunch, the meeting is at one. ");
    QString text;
    text.reserve(bytes);
    while (text.size() < bytes)
        text += words;
    text.truncate(bytes);
    // A value that ends in a blank is stored in another form; keep to the plain one.
    if (!text.isEmpty())
        text.back() = QLatin1Char('x');
    return text;
}

bool exposed(QWidget &window)
{
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

void settle()
{
    waitFor([] { return false; }, 300);
}

} // namespace

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(tockbell);
    QApplication app(argc, argv);
    const qsizetype bytes = argc > 1 ? std::atoll(argv[1]) : 1 << 20;
    bench::setUpAsMain();

    bench::BenchProgram bench(bench::timeNeverReached());
    if (!bench.ok()) {
        std::fprintf(stderr, "tockbell-bigtext: the settings could not be read\n");
        return 2;
    }
    bench.goResident();
    Program &program = bench.program();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        waitFor(bench::trayIconExposed);
    FrmSettings &dialog = program.settingsForm();
    FrmMessage &notification = program.messageForm();
    const auto openDialog = [&] {
        program.tray().MnuOpenSettings_Click();
        if (!waitFor([&] { return exposed(dialog); }, 60000))
            return false;
        // The first paint comes with the exposure; this one makes sure it is done.
        dialog.repaint();
        return true;
    };
    const auto closeDialog = [&] {
        QTest::keyClick(static_cast<QWidget *>(dialog.CmdOK), Qt::Key_Escape);
        waitFor([&] { return !dialog.isVisible() && program.tray().isLoaded(); });
    };
    const auto showNotification = [&] {
        program.tray().MnuShowMessage_Click();
        if (!waitFor([&] { return exposed(notification); }, 60000))
            return false;
        notification.repaint();
        return true;
    };
    const auto closeNotification = [&] {
        QTest::keyClick(&notification, Qt::Key_Escape);
        waitFor([&] { return !notification.isVisible() && program.tray().isLoaded(); });
    };
    if (!openDialog() || (closeDialog(), !showNotification())) {
        std::fprintf(stderr, "tockbell-bigtext: the windows were not shown\n");
        return 1;
    }
    closeNotification();
    settle();
    const bench::MemorySample base = bench::sampleMemory();

    {
        // The text lives on in the store file and in the holders only.
        const QString text = message(bytes);
        if (!bench.setStoreValue(QStringLiteral("MessageString"), text) ||
            !program.loadSettings()) {
            std::fprintf(stderr, "tockbell-bigtext: the message could not be stored\n");
            return 2;
        }
    }
    settle();
    const bench::MemorySample loaded = bench::sampleMemory();

    QElapsedTimer clock;
    clock.start();
    if (!openDialog()) {
        std::fprintf(stderr, "tockbell-bigtext: the settings dialog was not shown\n");
        return 1;
    }
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    dialog.LMessageString->repaint();
    const double repaintMs = double(clock.nsecsElapsed()) / 1e6;
    settle();
    const bench::MemorySample dialogOpen = bench::sampleMemory();
    closeDialog();
    settle();
    const bench::MemorySample dialogClosed = bench::sampleMemory();

    clock.restart();
    if (!showNotification()) {
        std::fprintf(stderr, "tockbell-bigtext: the notification was not shown\n");
        return 1;
    }
    const double notificationMs = double(clock.nsecsElapsed()) / 1e6;
    closeNotification();
    settle();
    const bench::MemorySample shown = bench::sampleMemory();

    const auto perByte = [&](const bench::MemorySample &m) {
        return bytes > 0 ? double(m.heapInUse - base.heapInUse) / double(bytes) : 0.0;
    };
    const auto rssPerByte = [&](const bench::MemorySample &m) {
        return bytes > 0 ? double(m.rssKib - base.rssKib) * 1024.0 / double(bytes) : 0.0;
    };
    std::printf(
        "result bytes=%lld open_ms=%.2f repaint_ms=%.3f notification_ms=%.2f "
        "heap_loaded=%.2f heap_dialog_open=%.2f heap_dialog_closed=%.2f heap_shown=%.2f "
        "rss_loaded=%.2f rss_dialog_open=%.2f rss_dialog_closed=%.2f rss_shown=%.2f "
        "rss_largest_mib=%.1f warnings=%d\n",
        static_cast<long long>(bytes), openMs, repaintMs, notificationMs, perByte(loaded),
        perByte(dialogOpen), perByte(dialogClosed), perByte(shown), rssPerByte(loaded),
        rssPerByte(dialogOpen), rssPerByte(dialogClosed), rssPerByte(shown),
        double(std::max({loaded.rssKib, dialogOpen.rssKib, dialogClosed.rssKib, shown.rssKib})) /
            1024.0,
        bench.warnings());
    return 0;
}
