#include "run/drive.h"

#include <chrono>
#include <exception>
#include <thread>

#include "persist/cycle_reader.h"
#include "persist/results.h"
#include "report/report.h"

namespace kravelo {

RunEnd Drive(Model& m, Frontend& f, const DriveOptions& options, DriveHooks& hooks) {
    StartupSequence(m, f, options.constants);
    hooks.Events(m, f, 0);
    Start(m, f);
    hooks.Started(m);

    auto frameStart = std::chrono::steady_clock::now();
    bool first = true;
    for (int64_t frame = 1; options.maxFrames < 0 || frame <= options.maxFrames; ++frame) {
        if (hooks.Interrupted()) return RunEnd::Interrupted;
        hooks.Events(m, f, frame);
        if (!m.disp.TimerEnabled) break;
        if (RealTimeFrames(m) && !first)
            std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(40));
        first = false;
        frameStart = std::chrono::steady_clock::now();
        if (!RunFrame(m, f)) break;
        hooks.Stepped(m, f);
        // The frame stopped the timer ("Bensinstopp"): the run is over, and
        // no later event restarts it.
        if (!m.disp.TimerEnabled) break;
    }
    const RunEnd end = RunEndOf(m);
    return end == RunEnd::Running ? RunEnd::MaxFrames : end;
}

void CloseRun(Model& m) {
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
