// One drive without a window, from the start-up sequence to the end of the
// run: the loop that the headless mode and every run of a sweep go through,
// so that both give the same figures for the same settings by construction.
#pragma once

#include <cstdint>
#include <string>

#include "report/report.h"
#include "run/runcontrol.h"

namespace kravelo {

// What the caller adds to the drive: the user's input, what is kept of each
// step, and a way to stop. Every hook does nothing by default.
class DriveHooks {
  public:
    virtual ~DriveHooks() = default;
    // Before the start-up sequence (RunBatch only): what the caller writes
    // besides the result files is opened here, its errors the run's.
    virtual void Opening(Model& m) { (void)m; }
    // The user's input before frame `frame` runs; frame 0 comes after the
    // start-up sequence and before START.
    virtual void Events(Model& m, Frontend& f, int64_t frame) { (void)m, (void)f, (void)frame; }
    // Right after START.
    virtual void Started(const Model& m) { (void)m; }
    // After every frame that ran a step.
    virtual void Stepped(const Model& m, const Frontend& f) { (void)m, (void)f; }
    // Asked before every frame: true ends the drive there ("interrupted").
    virtual bool Interrupted() { return false; }
    // After a drive that ended without an error (RunBatch only).
    virtual void Finished(Model& m) { (void)m; }
};

struct DriveOptions {
    int64_t maxFrames = -1;  // -1: no limit
    // The bytes of the start folder's "CONS.VAL" when the caller holds them;
    // null: the file is read.
    const std::string* constants = nullptr;
};

// The start-up sequence, START, then one frame after the other (in real time
// each 40 ms after the one before, as the window's timer would run them) until the run
// is over, the timer is off after a frame's events, `maxFrames` frames have
// run or the hooks interrupt. Returns why it ended: Interrupted, what
// RunEndOf tells, or else MaxFrames. Errors leave
// as exceptions (IoError, TableLookupFailed, NumberError); the result files
// are then left for the caller to close (CloseRun).
RunEnd Drive(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks);

// Ends a run in every way alike: result files written out and closed with
// every row, the cycle file closed. Then throws IoError when a result file
// could not be written out.
void CloseRun(Model& m);

}  // namespace kravelo
