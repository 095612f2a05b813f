// One drive without a window, from the start-up sequence to the end of the
// run: the loop that the headless mode and every run of a sweep go through,
// so that both give the same figures for the same settings by construction.
#pragma once

#include <chrono>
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

// The same drive a frame at a time, for a caller that does something
// between the frames (Drive is Begin, then Frame until it answers false).
class DriveLoop {
  public:
    DriveLoop(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks)
        : m_(m), f_(f), options_(options), hooks_(hooks) {}
    // The start-up sequence, the events of frame 0, START.
    void Begin();
    // The next frame, with its events before it; false when the drive is
    // over (end() tells why) and nothing was run.
    bool Frame();
    // Why the drive ended; Running while it goes on.
    RunEnd end() const { return end_; }
    // The frames run so far (the next frame's number less one).
    int64_t frames() const { return frame_ - 1; }

  private:
    bool Over(RunEnd end);
    Model& m_;
    Frontend& f_;
    DriveOptions options_;
    DriveHooks& hooks_;
    int64_t frame_ = 1;
    bool first_ = true;
    bool stoppedByFrame_ = false;  // the last frame stopped the timer ("Bensinstopp")
    std::chrono::steady_clock::time_point frameStart_{};
    RunEnd end_ = RunEnd::Running;
};

// Ends a run in every way alike: result files written out and closed with
// every row, the cycle file closed. Then throws IoError when a result file
// could not be written out.
void CloseRun(Model& m);

}  // namespace kravelo
