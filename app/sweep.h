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

#include "app/sweep_plan.h"

namespace kravelo {

// Runs the sweep; returns the exit status: 0 when every run ended, 1 when a
// run failed or the sweep could not be made, 130 after Ctrl-C or SIGTERM.
int RunSweep(const SweepOptions& o);

}  // namespace kravelo
