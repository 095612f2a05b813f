// The time step: the length of the step from the settings, the drive cycle or
// the clock, and the simulated clocks moved on by it.
#include <chrono>
#include <ctime>
#include <functional>

#include "sim/step.h"
#include "sim/step_detail.h"

namespace kravelo {

std::function<double()> MakeSystemClock() {
    // The local time of the current second, converted once per second: the
    // conversion costs more than a whole step of the fast modes.
    struct Cache {
        std::time_t second = -1;
        double secondOfDay = 0;
    };
    return [cache = Cache{}]() mutable {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t t = system_clock::to_time_t(now);
        if (t != cache.second) {
            std::tm local{};
            localtime_r(&t, &local);
            cache.second = t;
            cache.secondOfDay =
                static_cast<double>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
        }
        long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
        if (ms < 0) ms += 1000;
        return cache.secondOfDay + static_cast<double>(ms) * 0.001;
    };
}

double SystemTimeOfDay() {
    return MakeSystemClock()();
}

static double ReadClock(const Model& m) {
    return m.svc.ClockNow ? m.svc.ClockNow() : SystemTimeOfDay();
}

// The time of day starts again from 0 at midnight: a difference below minus
// half a day means the day has wrapped, and the previous reading counts as
// one day earlier.
static void AllowForMidnight(SimState& s) {
    if (s.ClockNow - s.ClockPrev < -43200.0) s.ClockPrev = s.ClockPrev - 86400.0;
}

// Real time: wait until at least a millisecond has passed since the previous
// call. When the clock was set back, the wait gives up after a short while
// and the step counts as one millisecond long.
static void WaitForMillisecond(Model& m) {
    SimState& s = m.sim;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(kMaxClockWaitSeconds);
    while (s.Dt < 0.001) {
        s.ClockNow = ReadClock(m);
        AllowForMidnight(s);
        s.Dt = s.ClockNow - s.ClockPrev;
        if (s.Dt < 0.001 && std::chrono::steady_clock::now() >= deadline) {
            s.Dt = 0.001;
            break;
        }
    }
}

void AdvanceClock(Model& m) {
    SimState& s = m.sim;
    s.ClockNow = ReadClock(m);
    // The first call of a run measures from now, not from midnight.
    if (s.SimTime < 1 && s.ClockPrev < 1) s.ClockPrev = s.ClockNow;

    if (s.TimeMode != TimeMode::Fixed) {
        s.Dt = s.CycleDt;
        if (s.TimeMode == TimeMode::RealTime || s.CycleDt < 0) {
            // A held run resumes with a step of exactly one second.
            if (s.Paused == 1) s.ClockPrev = s.ClockNow - 1;
            AllowForMidnight(s);
            s.Dt = s.ClockNow - s.ClockPrev;
            WaitForMillisecond(m);
        }
    }
    s.ClockPrev = s.ClockNow;

    // The clocks move by the step as it stands, before the floor below.
    if (s.RunState == RunState::Running) {
        s.SimTime = s.SimTime + s.Dt;
        s.CycleTime = s.CycleTime + s.Dt;
    }
    if (s.Dt < 0.001) s.Dt = 0.001;
}

}  // namespace kravelo
