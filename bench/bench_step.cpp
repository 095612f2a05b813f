// One simulation step of the sample car along its time cycle: nine table
// lookups, no result files, no drawing.
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
}  // namespace kravelo
