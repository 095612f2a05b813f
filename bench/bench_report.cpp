// The cost of the run report's history: one simulation step of the sample
// car along its time cycle, without and with the step recorded, in the same
// binary so that the two are measured alike.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "persist/constants.h"
#include "persist/files.h"
#include "sim/defaults.h"
#include "sim/step.h"
#include "ui/report.h"

namespace kravelo {
namespace {

// The sample car as the start-up sequence and START leave it. Nothing is
// written to its folder while result rows are off.
void LoadSampleCar(Model& m) {
    m = Model{};
    AttachFiles(m);  // the car of the sample's table files
    m.svc.ClockNow = MakeSystemClock();
    m.cfg.StartFolder = std::string(KRAVELO_SOURCE_DIR) + "/sample";
    InitDefaults(m);
    m.cfg.ConstantsFileName = m.cfg.StartFolder + "/CONS.VAL";
    ReadConstants(m);
    m.cfg.SaveFlags = {'0', '0', '0', '0'};
    m.sim.TimeMode = TimeMode::Cycle;
    m.sim.DriveMode = DriveMode::Cycle;
    m.sim.CycleType = CycleType::Time;
    m.cfg.ConstantsChanged = 1;
    MapPointStage(m);
    m.cfg.ConstantsChanged = 0;
    m.sim.RunState = RunState::Running;
}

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

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The extra time of a recorded step, measured in pairs on a shared machine:
// two copies of the same run go in lockstep, 256 frames of the one without
// history, then 256 of the one with it (the order alternating), timed in the
// thread's CPU time, so that the load of the machine weighs on both alike.
// The counter is the median of the pairs' differences per step.
void BM_RecordingCostPaired(benchmark::State& state) {
    constexpr int kBurst = 256;
    Model plain, recorded;
    RunHistory history;
    auto start = [&] {
        LoadSampleCar(plain);
        LoadSampleCar(recorded);
        history.Begin(recorded);
        for (int i = 0; i < 40; ++i) {
            Frame(plain, nullptr);
            Frame(recorded, &history);
        }
    };
    start();
    std::vector<double> extra;
    bool recordedFirst = false;
    for (auto _ : state) {
        double seconds[2] = {0, 0};  // without, with
        for (int pass = 0; pass < 2; ++pass) {
            const bool withHistory = (pass == 0) == recordedFirst;
            Model& m = withHistory ? recorded : plain;
            const double t0 = ThreadSeconds();
            for (int i = 0; i < kBurst && !RunEnded(m); ++i)
                Frame(m, withHistory ? &history : nullptr);
            seconds[withHistory] = ThreadSeconds() - t0;
        }
        recordedFirst = !recordedFirst;
        state.SetIterationTime(seconds[0] + seconds[1]);
        extra.push_back((seconds[1] - seconds[0]) / kBurst * 1e9);
        if (RunEnded(plain) || RunEnded(recorded)) start();
    }
    std::nth_element(extra.begin(), extra.begin() + extra.size() / 2, extra.end());
    state.counters["extra_ns_per_step"] = extra.empty() ? 0.0 : extra[extra.size() / 2];
}

BENCHMARK(BM_StepWithoutHistory)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_StepRecorded)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordOnly)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RecordingCostPaired)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kravelo
