/*
 * Runs one drive through a DriveLoop and closes a run. Before each step, Frame checks the stop
 * conditions in a fixed order. Over records why the drive ended, and later calls then run nothing.
 */
#include "run/drive.h"

#include <chrono>
#include <exception>
#include <thread>

#include "persist/cycle_reader.h"
#include "persist/results.h"
#include "report/report.h"

namespace kravelo {

RunEnd Drive(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks) {
    DriveLoop loop(m, f, options, hooks);
    loop.Begin();
    while (loop.Frame()) {
    }
    return loop.end();
}

void DriveLoop::Begin() {
    StartupSequence(m_, f_, options_.constants);
    hooks_.Events(m_, f_, 0);
    Start(m_, f_);
    hooks_.Started(m_);
}

// Running here means "ask the model". When the model still reports Running, the reason becomes
// MaxFrames.
bool DriveLoop::Over(RunEnd end) {
    if (end == RunEnd::Running) {
        end = RunEndOf(m_);
        if (end == RunEnd::Running) end = RunEnd::MaxFrames;
    }
    end_ = end;
    return false;
}

bool DriveLoop::Frame() {
    if (end_ != RunEnd::Running) return false;
    if (stoppedByFrame_) return Over(RunEnd::Running);
    // frame_ starts at 1. With maxFrames 3, frames 1 to 3 run and the fourth call ends the drive;
    // with 0, no frame runs.
    if (options_.maxFrames >= 0 && frame_ > options_.maxFrames) return Over(RunEnd::Running);
    if (hooks_.Interrupted()) return Over(RunEnd::Interrupted);
    hooks_.Events(m_, f_, frame_);
    if (!m_.disp.TimerEnabled) return Over(RunEnd::Running);
    // The wait runs from the last frame's start, so its step time counts toward the 40 ms, and the
    // first frame is not delayed.
    if (RealTimeFrames(m_) && !first_)
        std::this_thread::sleep_until(frameStart_ + std::chrono::milliseconds(40));
    first_ = false;
    frameStart_ = std::chrono::steady_clock::now();
    if (!RunFrame(m_, f_)) return Over(RunEnd::Running);
    hooks_.Stepped(m_, f_);
    ++frame_;
    // The frame stopped the timer ("Bensinstopp"): the run is over, and no
    // later event restarts it.
    stoppedByFrame_ = !m_.disp.TimerEnabled;
    return true;
}

void CloseRun(Model& m) {
    // A flush error is held back, so the result and cycle files are still closed before it is
    // rethrown.
    std::exception_ptr failed;
    try {
        FlushResultFiles(m);
    } catch (...) {
        failed = std::current_exception();
    }
    m.rec.Result.reset();
    m.rec.ResultP.reset();
    CloseCycleFile(m);
    if (failed) std::rethrow_exception(failed);
}

}  // namespace kravelo
