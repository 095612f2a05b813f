// What the step benchmarks share: the sample car under way, and the measure
// of what one thing adds to a step, taken in pairs on a shared machine.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <vector>

#include "persist/constants.h"
#include "persist/files.h"
#include "sim/defaults.h"
#include "sim/step.h"

namespace kravelo::bench {

// The sample car as the start-up sequence and START leave it, driving its
// time cycle in the cycle's own time steps (no waiting on the clock).
// Nothing is written to its folder while result rows are off.
inline void LoadSampleCar(Model& m) {
    m = Model{};
    AttachFiles(m);                      // the car of the sample's table files
    m.svc.ClockNow = MakeSystemClock();  // as the program sets it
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

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Frames of one run per burst in PairedExtraPerStep.
constexpr int kPairedBurst = 256;

// What a step with something costs over the same step without it, measured
// in pairs: two copies of the same run go in lockstep, a burst of the one
// without, then a burst of the one with it (the order alternating), timed in
// the thread's CPU time, so that the load of the machine weighs on both
// alike. The counter extra_ns_per_step is the median of the pairs'
// differences per step. start() starts both runs afresh and under way;
// burst(with) runs up to kPairedBurst frames of one of them; ended() tells
// whether either is over. Register with UseManualTime().
template <class Start, class Burst, class Ended>
void PairedExtraPerStep(benchmark::State& state, Start&& start, Burst&& burst, Ended&& ended) {
    start();
    std::vector<double> extra;
    bool withFirst = false;
    for (auto _ : state) {
        double seconds[2] = {0, 0};  // without, with
        for (int pass = 0; pass < 2; ++pass) {
            const bool with = (pass == 0) == withFirst;
            const double t0 = ThreadSeconds();
            burst(with);
            seconds[with] = ThreadSeconds() - t0;
        }
        withFirst = !withFirst;
        state.SetIterationTime(seconds[0] + seconds[1]);
        extra.push_back((seconds[1] - seconds[0]) / kPairedBurst * 1e9);
        if (ended()) start();
    }
    std::nth_element(extra.begin(), extra.begin() + extra.size() / 2, extra.end());
    state.counters["extra_ns_per_step"] = extra.empty() ? 0.0 : extra[extra.size() / 2];
}

}  // namespace kravelo::bench
