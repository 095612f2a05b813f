// What the "Diagram" window costs the run it follows: one refresh of the tab
// in view (the chart made anew from the history and painted at the window's
// size), after 20 minutes of the sample car's drive (30 000 steps: the time cycle over and over).
// It runs between two frames of the 40 ms frame timer, at most once a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include "bench_support.h"
#include "qt/diagram_window.h"
#include "sim/step.h"

namespace kravelo {
namespace {

void BM_DiagramRefresh(benchmark::State& state) {
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Model m;
    bench::LoadSampleCar(m);
    RunHistory history;
    history.Begin(m);
    // The cycle again and again, until the history holds 30 000 steps.
    while (history.totals().steps < 30000) {
        if (RunEnded(m)) bench::LoadSampleCar(m);
        ++m.sim.StepCount;
        SimulationStep(m);
        history.Record(m);
    }
    DiagramWindow w(history, {[&m] { return ReportContextOf(m); }, [] { return "running"; }});
    w.show();
    w.tabs()->setCurrentIndex(static_cast<int>(state.range(0)));
    const bool paint = state.range(1) != 0;
    for (auto _ : state) {
        w.Refresh(true);
        if (paint) benchmark::DoNotOptimize(w.tabs()->currentWidget()->grab());
    }
    state.counters["samples"] = static_cast<double>(history.size());
}
BENCHMARK(BM_DiagramRefresh)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kravelo
