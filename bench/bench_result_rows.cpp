// Cost of one result row, buffered as in a headless run. The rows go to
// /dev/null so that the file does not grow with the number of iterations; the
// buffer is written out as in a real run.
//
//   bench_results --benchmark_repetitions=9 --benchmark_report_aggregates_only
#include <benchmark/benchmark.h>

#include "persist/results.h"
#include "sim/state.h"

namespace {

kravelo::Model RecordingModel(bool resultFile, bool complementary) {
    kravelo::Model m;
    m.cfg.SaveFlags = {resultFile ? '1' : '0', complementary ? '1' : '0', '1', '1'};
    m.cfg.Tresultat = "/dev/null";
    m.cfg.Tresultatp = "/dev/null";
    m.rec.ResultState = m.rec.ResultStateP = kravelo::ResultState::Closed;
    m.rec.FlushEveryRow = false;
    kravelo::SimState& s = m.sim;
    s.NominalVoltage = 120.0;
    s.Dt = 0.04;
    s.EngineRpm = 2412.734;
    s.EngineTorque = 87.3125;
    s.EnginePower = 22051.5;
    s.EngineCurrent = 183.76;
    s.GearStageRpm = 2412.734;
    s.BrakeForce = 0;
    s.CoTotal = 12.75;
    s.NoxTotal = 3.1;
    s.HcTotal = 0.84;
    s.TotalDistance = 1834.2;
    kravelo::OpenResultFiles(m);
    return m;
}

// A step moves the values a little, so that every row has different digits.
void NextStep(kravelo::SimState& s) {
    s.PrevSpeed = s.Speed;
    s.Speed = s.Speed < 30 ? s.Speed + 0.0123 : 0.5;
    s.TargetSpeed = s.Speed + 0.31;
    s.TotalDistance += (s.PrevSpeed + s.Speed) * s.Dt / 2.0;
    s.SimTime += s.Dt;
    s.EngineRpm += 1.7;
    s.EngineTorque -= 0.013;
}

void BM_WriteResultRowP(benchmark::State& state) {
    kravelo::Model m = RecordingModel(false, true);
    for (auto _ : state) {
        NextStep(m.sim);
        kravelo::WriteResultRowP(m);
    }
    kravelo::CloseResultFileP(m);
}
BENCHMARK(BM_WriteResultRowP);

void BM_WriteResultRow(benchmark::State& state) {
    kravelo::Model m = RecordingModel(true, false);
    for (auto _ : state) {
        NextStep(m.sim);
        kravelo::WriteResultRow(m);
    }
    kravelo::CloseResultFile(m);
}
BENCHMARK(BM_WriteResultRow);

// In the window every row is handed to the operating system in its frame.
void BM_WriteResultRowPFlushed(benchmark::State& state) {
    kravelo::Model m = RecordingModel(false, true);
    m.rec.FlushEveryRow = true;
    for (auto _ : state) {
        NextStep(m.sim);
        kravelo::WriteResultRowP(m);
    }
    kravelo::CloseResultFileP(m);
}
BENCHMARK(BM_WriteResultRowPFlushed);

}  // namespace
