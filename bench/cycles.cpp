// tockbell-cycles: shows the notification and dismisses it with Esc, again and again, in one
// process built as main() builds it, and prints how the memory, the open files and the threads
// moved. Run it on a display with a tray (xcb) so that the tray icon docks and leaves each
// time, as it does for a user.
//
//   tockbell-cycles [CYCLES] [WARMUP] [SETTLE_SECONDS]
//
// First three cycles from the start, with the files and threads read 3 s and SETTLE_SECONDS
// after them (whatever Qt starts for a showing and ends on its own has ended by then), then
// WARMUP cycles and the CYCLES that are measured.

#include "benchprogram.h"
#include "message/frmmessage.h"
#include "tray/frmtray.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

using namespace tockbell;
using bench::waitFor;

namespace {

void print(const char *label, int cycle, const bench::MemorySample &m)
{
    std::printf("%s cycle=%d rss_kib=%ld pss_kib=%ld private_kib=%ld private_dirty_kib=%ld "
                "heap_bytes=%ld fds=%d threads=%d\n",
                label, cycle, m.rssKib, m.pssKib, m.privateKib, m.privateDirtyKib, m.heapInUse,
                bench::openFileCount(), bench::threadCount());
    std::fflush(stdout);
}

void idle(int seconds)
{
    waitFor([] { return false; }, seconds * 1000);
}

} // namespace

int main(int argc, char *argv[])
{
    // The icons live in a static library, whose resource object the linker would drop.
    Q_INIT_RESOURCE(tockbell);
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int warmup = argc > 2 ? std::atoi(argv[2]) : 20;
    const int settleSeconds = argc > 3 ? std::atoi(argv[3]) : 33;
    bench::setUpAsMain();

    bench::BenchProgram bench(bench::timeNeverReached());
    if (!bench.ok()) {
        std::fprintf(stderr, "tockbell-cycles: the settings could not be read\n");
        return 2;
    }
    bench.goResident();
    Program &program = bench.program();
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    if (tray)
        waitFor(bench::trayIconExposed);

    FrmMessage &message = program.messageForm();
    const auto cycle = [&](int i) {
        program.tray().MnuShowMessage_Click();
        if (!waitFor(
                [&] { return message.windowHandle() && message.windowHandle()->isExposed(); })) {
            std::fprintf(stderr, "tockbell-cycles: the notification was not shown (cycle %d)\n", i);
            return false;
        }
        QTest::keyClick(&message, Qt::Key_Escape);
        if (!waitFor([&] { return !message.isVisible() && program.tray().isLoaded(); })) {
            std::fprintf(stderr, "tockbell-cycles: Esc did not close the notification (cycle %d)\n",
                         i);
            return false;
        }
        if (tray && !waitFor(bench::trayIconExposed)) {
            std::fprintf(stderr, "tockbell-cycles: the tray icon did not come back (cycle %d)\n",
                         i);
            return false;
        }
        return true;
    };

    idle(1);
    const bench::MemorySample start = bench::sampleMemory();
    const int startFds = bench::openFileCount();
    const int startThreads = bench::threadCount();
    print("start", 0, start);
    for (int i = 0; i < 3; ++i) {
        if (!cycle(i))
            return 1;
    }
    idle(3);
    const int fds3 = bench::openFileCount();
    const int threads3 = bench::threadCount();
    print("three", 3, bench::sampleMemory());
    idle(std::max(0, settleSeconds - 3));
    const int fdsSettled = bench::openFileCount();
    const int threadsSettled = bench::threadCount();
    print("settled", 3, bench::sampleMemory());

    QElapsedTimer clock;
    bench::MemorySample before;
    int fdsBefore = 0;
    int threadsBefore = 0;
    for (int i = 0; i < warmup + cycles; ++i) {
        if (i == warmup) {
            before = bench::sampleMemory();
            fdsBefore = bench::openFileCount();
            threadsBefore = bench::threadCount();
            print("before", i, before);
            clock.start();
        }
        if (!cycle(i))
            return 1;
        if (i > warmup && (i - warmup) % 100 == 0)
            print("during", i - warmup, bench::sampleMemory());
    }
    const double seconds = double(clock.elapsed()) / 1000.0;
    // Let deferred deletions and the last repaints settle before the final look.
    idle(1);
    const bench::MemorySample after = bench::sampleMemory();
    const int fdsAfter = bench::openFileCount();
    const int threadsAfter = bench::threadCount();
    print("after", cycles, after);
    idle(settleSeconds);
    const int fdsEnd = bench::openFileCount();
    const int threadsEnd = bench::threadCount();
    print("end", cycles, bench::sampleMemory());
    std::printf("result cycles=%d seconds=%.2f cycles_per_second=%.1f rss_growth_kib=%ld "
                "private_dirty_growth_kib=%ld heap_growth_bytes=%ld fds_start=%d threads_start=%d "
                "fds_three=%d threads_three=%d fds_settled=%d threads_settled=%d "
                "fds_growth=%d threads_growth=%d fds_end_growth=%d threads_end_growth=%d "
                "tray=%d warnings=%d\n",
                cycles, seconds, seconds > 0 ? cycles / seconds : 0.0, after.rssKib - before.rssKib,
                after.privateDirtyKib - before.privateDirtyKib, after.heapInUse - before.heapInUse,
                startFds, startThreads, fds3, threads3, fdsSettled, threadsSettled,
                fdsAfter - fdsBefore, threadsAfter - threadsBefore, fdsEnd - startFds,
                threadsEnd - startThreads, tray ? 1 : 0, bench.warnings());
    return 0;
}
