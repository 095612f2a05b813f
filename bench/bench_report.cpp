// The cost of the run report's history: one simulation step of the sample
// car along its time cycle, without and with the step recorded, in the same
// binary so that the two are measured alike.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "report/report.h"
#include "sim/step.h"

namespace kravelo {
namespace {

using bench::kPairedBurst;
using bench::LoadSampleCar;
using bench::PairedExtraPerStep;

void Frame(Model& m, RunHistory* history) {
    ++m.sim.StepCount;
    SimulationStep(m);
    if (history) history->Record(m);
    if (m.sim.KeyCommand != 'C' && m.sim.KeyCommand != 'c') m.sim.KeyCommand = '.';
}

void StepLoop(benchmark::State& state, RunHistory* history) {
    Model m;
    auto start = [&] {
        LoadSampleCar(m);
        if (history) history->Begin(m);
        for (int i = 0; i < 40; ++i) Frame(m, history);  // tables read, car under way
    };
    start();
    for (auto _ : state) {
        if (RunEnded(m)) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
        Frame(m, history);
        benchmark::DoNotOptimize(m.sim.Speed);
    }
}

void BM_StepWithoutHistory(benchmark::State& state) {
    StepLoop(state, nullptr);
}

void BM_StepRecorded(benchmark::State& state) {
    RunHistory history;
    StepLoop(state, &history);
    state.counters["samples"] = static_cast<double>(history.size());
}

// The recording alone, on a model that does not change.
void BM_RecordOnly(benchmark::State& state) {
    Model m;
    LoadSampleCar(m);
    for (int i = 0; i < 40; ++i) Frame(m, nullptr);
    RunHistory history;
    history.Begin(m);
    for (auto _ : state) {
        history.Record(m);
        benchmark::ClobberMemory();
    }
    state.counters["bytes_per_step"] = sizeof(HistorySample);
}

// The extra time of a recorded step, measured in pairs (PairedExtraPerStep).
void BM_RecordingCostPaired(benchmark::State& state) {
    Model plain, recorded;
    RunHistory history;
    PairedExtraPerStep(
        state,
        [&] {
            LoadSampleCar(plain);
            LoadSampleCar(recorded);
            history.Begin(recorded);
            for (int i = 0; i < 40; ++i) {
                Frame(plain, nullptr);
                Frame(recorded, &history);
            }
        },
        [&](bool withHistory) {
            Model& m = withHistory ? recorded : plain;
            for (int i = 0; i < kPairedBurst && !RunEnded(m); ++i)
                Frame(m, withHistory ? &history : nullptr);
        },
        [&] { return RunEnded(plain) || RunEnded(recorded); });
}

BENCHMARK(BM_StepWithoutHistory)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepRecorded)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordOnly)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordingCostPaired)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kravelo
