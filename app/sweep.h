// Parameter sweeps: many headless runs of one start folder, each with some
// lines of its constants file replaced by a row of a plan, on every core at
// once, and one summary row per run in a results file, in plan order.
//
// A run of a sweep is the headless drive (run/drive.h) without a window, a
// script or result files, so its figures are those of the same settings run
// alone with --headless; its row holds the figures of that run's
// "summary.csv". Runs share nothing they change: each has its own model,
// tables and cycle reader; the plan and the start folder's constants are
// read once and only read from then on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/sweep_plan.h"
#include "formats/paths.h"
#include "report/report.h"

namespace kravelo {

// Runs the sweep; returns the exit status: 0 when every run ended, 1 when a
// run failed or the sweep could not be made, 130 after Ctrl-C or SIGTERM.
int RunSweep(const SweepOptions& o);

// What every run of a sweep reads and nothing changes.
struct SweepShared {
    const SweepPlan& plan;
    Folder folder;                               // the start folder
    const std::vector<std::string>& startLines;  // the start folder's constants
    std::string keepResults;                     // absolute; empty = no result files
    int64_t maxFrames = -1;
    char decimalSeparator = '.';
    const std::atomic<bool>& stop;  // set: the runs end at their next frame
};

// How one run of a sweep went.
struct RunOutcome {
    bool ok = false;
    bool interrupted = false;
    RunSummary summary;   // when ok
    std::string figures;  // the summary's fields and the end reason (CSV)
    std::string error;    // one line
    std::vector<std::string> notices;
};

// Called on the caller's thread about every tick while the runs go on, and
// once after the last: runs done, runs failed, whether it is the last call.
using SweepProgress = std::function<void(int64_t done, int64_t failed, bool last)>;

// Runs the rows begin to begin + count - 1 of shared.plan on `jobs` threads
// (0: one per core), each row as a run of the sweep; the outcomes in plan
// order. A run left by shared.stop is `interrupted`.
std::vector<RunOutcome> RunPlanRows(const SweepShared& shared, std::size_t begin, std::size_t count,
                                    int jobs, std::chrono::milliseconds tick,
                                    const SweepProgress& progressed);

}  // namespace kravelo
