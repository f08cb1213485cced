// What one look at the schedule and one look at the hot key cost, as the program does them.

#include "benchprogram.h"
#include "platform/desktop/clock.h"
#include "tray/frmtray.h"
#include "tray/schedule.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace tockbell;

namespace {

bench::BenchProgram *program = nullptr;

void BM_TimeTextCompare(benchmark::State &state)
{
    const QString text = bench::timeNeverReached();
    for (auto _ : state) {
        bool hit = schedule::matches(QDateTime::currentDateTime(), text);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_TimeTextCompare);

void BM_NextWake(benchmark::State &state)
{
    const QString text = bench::timeNeverReached();
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        auto wake = schedule::nextWake(now, text);
        benchmark::DoNotOptimize(wake);
    }
}
BENCHMARK(BM_NextWake);

// What a wake of the schedule does besides arming the timer: read the clock twice, compare,
// and find the next instant.
void BM_ScheduleWake(benchmark::State &state)
{
    const QString text = bench::timeNeverReached();
    for (auto _ : state) {
        bool hit = schedule::matches(QDateTime::currentDateTime(), text);
        auto wake = schedule::nextWake(QDateTime::currentDateTime(), text);
        benchmark::DoNotOptimize(hit);
        benchmark::DoNotOptimize(wake);
    }
}
BENCHMARK(BM_ScheduleWake);

void BM_ProgramScheduleTick(benchmark::State &state)
{
    FrmTray &tray = program->program().tray();
    for (auto _ : state)
        tray.TTime_Timer();
}
BENCHMARK(BM_ProgramScheduleTick);

void BM_ProgramKeyTick(benchmark::State &state)
{
    FrmTray &tray = program->program().tray();
    for (auto _ : state)
        tray.TKeys_Timer();
    state.SetLabel(QGuiApplication::platformName().toStdString());
}
BENCHMARK(BM_ProgramKeyTick);

} // namespace

int main(int argc, char **argv)
{
    // The icons live in a static library, whose resource object the linker would drop.
    Q_INIT_RESOURCE(tockbell);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    bench::BenchProgram resident(bench::timeNeverReached());
    if (!resident.ok())
        return 2;
    resident.goResident();
    program = &resident;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
