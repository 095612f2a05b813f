// One simulation step of the sample car along its time cycle: nine table
// lookups, no result files, no drawing.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "persist/constants.h"
#include "persist/files.h"
#include "sim/defaults.h"
#include "sim/step.h"

namespace kravelo {
namespace {

// The sample car as the start-up sequence and START leave it. Nothing is
// written to its folder while result rows are off.
void LoadSampleCar(Model& m) {
    m = Model{};
    AttachFiles(m);
    m.svc.ClockNow = MakeSystemClock();  // as the program sets it
    m.cfg.StartFolder = std::string(KRAVELO_SOURCE_DIR) + "/sample";
    InitDefaults(m);
    m.cfg.ConstantsFileName = m.cfg.StartFolder + "/CONS.VAL";
    ReadConstants(m);
    m.cfg.SaveFlags = {'0', '0', '0', '0'};
    m.sim.TimeMode = TimeMode::Cycle;  // the cycle's time increments: no waiting on the clock
    m.sim.DriveMode = DriveMode::Cycle;
    m.sim.CycleType = CycleType::Time;
    m.cfg.ConstantsChanged = 1;
    MapPointStage(m);
    m.cfg.ConstantsChanged = 0;
    m.sim.RunState = RunState::Running;
}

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

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the check adds to a step as the frame runs it, measured in pairs on a
// shared machine: two copies of the same run in lockstep, 256 steps of the
// one without the check, then 256 of the one with it (the order alternating),
// in the thread's CPU time. The counter is the median of the pairs'
// differences per step.
void BM_FiniteCheckCostPaired(benchmark::State& state) {
    constexpr int kBurst = 256;
    Model plain, checked;
    auto start = [&] {
        LoadSampleCar(plain);
        LoadSampleCar(checked);
        for (int i = 0; i < 40; ++i) {
            Frame(plain);
            Frame(checked);
        }
    };
    start();
    std::vector<double> extra;
    bool checkedFirst = false;
    for (auto _ : state) {
        double seconds[2] = {0, 0};  // without, with
        for (int pass = 0; pass < 2; ++pass) {
            const bool withCheck = (pass == 0) == checkedFirst;
            Model& m = withCheck ? checked : plain;
            const double t0 = ThreadSeconds();
            for (int i = 0; i < kBurst && !RunEnded(m); ++i) {
                Frame(m);
                if (withCheck) CheckFiniteStep(m);
            }
            seconds[withCheck] = ThreadSeconds() - t0;
        }
        checkedFirst = !checkedFirst;
        state.SetIterationTime(seconds[0] + seconds[1]);
        extra.push_back((seconds[1] - seconds[0]) / kBurst * 1e9);
        if (RunEnded(plain) || RunEnded(checked)) start();
    }
    std::nth_element(extra.begin(), extra.begin() + extra.size() / 2, extra.end());
    state.counters["extra_ns_per_step"] = extra.empty() ? 0.0 : extra[extra.size() / 2];
}
BENCHMARK(BM_FiniteCheckCostPaired)->UseManualTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kravelo
