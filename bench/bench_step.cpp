// One simulation step of the sample car along its time cycle: nine table
// lookups, no result files, no drawing.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "sim/step.h"

namespace kravelo {
namespace {

using bench::kPairedBurst;
using bench::LoadSampleCar;
using bench::PairedExtraPerStep;

void Frame(Model& m) {
    ++m.sim.StepCount;
    SimulationStep(m);
    if (m.sim.KeyCommand != 'C' && m.sim.KeyCommand != 'c') m.sim.KeyCommand = '.';
}

void BM_SimulationStep(benchmark::State& state) {
    Model m;
    LoadSampleCar(m);
    for (int i = 0; i < 40; ++i) Frame(m);  // tables read, car under way
    for (auto _ : state) {
        if (RunEnded(m)) {
            state.PauseTiming();
            LoadSampleCar(m);
            for (int i = 0; i < 40; ++i) Frame(m);
            state.ResumeTiming();
        }
        Frame(m);
        benchmark::DoNotOptimize(m.sim.Speed);
    }
}
BENCHMARK(BM_SimulationStep)->Repetitions(9)->ReportAggregatesOnly(true);

// The check that no output of the step is an infinity or NaN, which the
// frame runs after every step.
void BM_FiniteCheck(benchmark::State& state) {
    Model m;
    LoadSampleCar(m);
    for (int i = 0; i < 40; ++i) Frame(m);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.sim);
        benchmark::DoNotOptimize(FirstNonFinite(m.sim));
    }
}
BENCHMARK(BM_FiniteCheck)->Repetitions(9)->ReportAggregatesOnly(true);

// What the check adds to a step as the frame runs it, measured in pairs
// (PairedExtraPerStep).
void BM_FiniteCheckCostPaired(benchmark::State& state) {
    Model plain, checked;
    PairedExtraPerStep(
        state,
        [&] {
            LoadSampleCar(plain);
            LoadSampleCar(checked);
            for (int i = 0; i < 40; ++i) {
                Frame(plain);
                Frame(checked);
            }
        },
        [&](bool withCheck) {
            Model& m = withCheck ? checked : plain;
            for (int i = 0; i < kPairedBurst && !RunEnded(m); ++i) {
                Frame(m);
                if (withCheck) CheckFiniteStep(m);
            }
        },
        [&] { return RunEnded(plain) || RunEnded(checked); });
}
BENCHMARK(BM_FiniteCheckCostPaired)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kravelo
