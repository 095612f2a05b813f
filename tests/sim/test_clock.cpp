// The time step with an injected clock: fixed, cycle and real time, pauses,
// the first call of a run, midnight and a clock that goes back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "sim/step.h"
#include "sim/step_detail.h"

namespace kravelo {
namespace {

// A clock that returns the given readings one after the other and then keeps
// returning the last one; it counts how often it was read.
struct FakeClock {
    std::vector<double> readings;
    std::size_t next = 0;
    double Read() {
        const double v = readings[next < readings.size() ? next : readings.size() - 1];
        ++next;
        return v;
    }
};

Model ClockModel(std::shared_ptr<FakeClock> clock) {
    Model m;
    m.svc.ClockNow = [clock] { return clock->Read(); };
    m.sim.RunState = RunState::Running;
    m.sim.TimeMode = TimeMode::Cycle;
    m.sim.SimTime = 100;
    m.sim.CycleTime = 40;
    m.sim.ClockPrev = 1000.0;
    m.sim.Dt = 0.04;
    return m;
}

struct ClockCase {
    const char* name;
    char timeMode;
    double cycleDt;
    double dt;  // Dt before the call (the value used in mode "D")
    char runState;
    uint8_t paused;
    double simTime;
    double clockPrev;
    std::vector<double> readings;
    double expectDt;       // Dt after the call
    double expectAdvance;  // what SimTime and CycleTime gained
    double expectPrev;     // ClockPrev after the call
};

// Test listings show the case by its name, not by the bytes of the struct.
void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockCases : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockCases, SetsDtAndMovesTheClocks) {
    const ClockCase& c = GetParam();
    auto clock = std::make_shared<FakeClock>();
    clock->readings = c.readings;
    Model m = ClockModel(clock);
    m.sim.TimeMode = TimeMode{c.timeMode};
    m.sim.CycleDt = c.cycleDt;
    m.sim.Dt = c.dt;
    m.sim.RunState = RunState{c.runState};
    m.sim.Paused = c.paused;
    m.sim.SimTime = c.simTime;
    m.sim.CycleTime = c.simTime + 7;
    m.sim.ClockPrev = c.clockPrev;
    AdvanceClock(m);
    EXPECT_NEAR(m.sim.Dt, c.expectDt, 1e-9);
    EXPECT_NEAR(m.sim.SimTime - c.simTime, c.expectAdvance, 1e-9);
    EXPECT_NEAR(m.sim.CycleTime - (c.simTime + 7), c.expectAdvance, 1e-9);
    EXPECT_EQ(m.sim.ClockPrev, c.expectPrev);
    EXPECT_EQ(m.sim.ClockNow, c.expectPrev);
    EXPECT_GE(m.sim.Dt, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCases,
    ::testing::Values(
        // Fixed step: the clock plays no part, but ClockPrev follows it.
        ClockCase{"Fixed", 'D', -1, 0.5, 'G', 0, 100, 1000, {1003}, 0.5, 0.5, 1003},
        // A fixed step below the floor: the clocks move by it, the step uses 0.001.
        ClockCase{"FixedNegative", 'D', 1, -0.2, 'G', 0, 100, 1000, {1003}, 0.001, -0.2, 1003},
        // The cycle's time increment.
        ClockCase{"Cycle", ' ', 0.2, 0.04, 'G', 0, 100, 1000, {1003}, 0.2, 0.2, 1003},
        ClockCase{"CycleZero", ' ', 0, 0.04, 'G', 0, 100, 1000, {1003}, 0.001, 0, 1003},
        ClockCase{"CycleTiny", ' ', 0.0004, 0.04, 'G', 0, 100, 1000, {1003}, 0.001, 0.0004, 1003},
        // A negative increment asks for real time.
        ClockCase{"CycleRealTime", ' ', -1, 0.5, 'G', 0, 100, 1000, {1000.04}, 0.04, 0.04, 1000.04},
        ClockCase{"RealTime", 'R', 0.2, 0.5, 'G', 0, 100, 1000, {1000.04}, 0.04, 0.04, 1000.04},
        // Held: exactly one second, whatever time passed.
        ClockCase{"Paused", 'R', 0.2, 0.5, 'G', 1, 100, 1000, {1060.5}, 1.0, 1.0, 1060.5},
        ClockCase{"PausedFixed", 'D', 0.2, 0.5, 'G', 1, 100, 1000, {1060.5}, 0.5, 0.5, 1060.5},
        // Before the first step: the clock is updated, the simulated time not.
        ClockCase{"StateS", 'R', 0.2, 0.5, 'S', 0, 100, 1000, {1000.04}, 0.04, 0, 1000.04},
        ClockCase{"StateSCycle", ' ', 0.2, 0.5, 'S', 0, 100, 1000, {1000.04}, 0.2, 0, 1000.04},
        // The first call of a run measures from itself and waits for a
        // millisecond to pass.
        ClockCase{"FirstCall",
                  'R',
                  0.2,
                  0.5,
                  'G',
                  0,
                  0.5,
                  0,
                  {500, 500, 500.0005, 500.002},
                  0.002,
                  0.002,
                  500.002},
        // Real time across midnight.
        ClockCase{"Midnight", 'R', 0.2, 0.5, 'G', 0, 100, 86399.98, {0.02}, 0.04, 0.04, 0.02},
        ClockCase{"MidnightDuringWait",
                  'R',
                  0.2,
                  0.5,
                  'G',
                  0,
                  100,
                  86399.9995,
                  {86399.9995, 86399.9997, 0.002},
                  0.0025,
                  0.0025,
                  0.002}),
    [](const auto& info) { return std::string(info.param.name); });

// A clock that does not move, or that was set back by an hour, must not hold
// the program: the step then counts as one millisecond.
TEST(ClockWait, EndsWhenTheClockStandsStillOrGoesBack) {
    for (const double now : {5000.0, 5000.0 - 3600.0}) {
        auto clock = std::make_shared<FakeClock>();
        clock->readings = {now};
        Model m = ClockModel(clock);
        m.sim.TimeMode = TimeMode::RealTime;
        m.sim.ClockPrev = 5000.0;
        const auto start = std::chrono::steady_clock::now();
        AdvanceClock(m);
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(waited, 5 * kMaxClockWaitSeconds);
        EXPECT_EQ(m.sim.Dt, 0.001);
        EXPECT_NEAR(m.sim.SimTime, 100.001, 1e-9);
        EXPECT_EQ(m.sim.ClockPrev, now);
        EXPECT_GT(clock->next, 1u);  // it did wait on the clock
    }
}

// Successive real-time steps across midnight keep measuring the time of day.
TEST(ClockWait, RunsOnAfterMidnight) {
    auto clock = std::make_shared<FakeClock>();
    clock->readings = {86399.96, 0.0, 0.04, 0.08};
    Model m = ClockModel(clock);
    m.sim.TimeMode = TimeMode::RealTime;
    m.sim.ClockPrev = 86399.92;
    for (int i = 0; i < 4; ++i) {
        AdvanceClock(m);
        EXPECT_NEAR(m.sim.Dt, 0.04, 1e-9) << i;
    }
    EXPECT_NEAR(m.sim.SimTime, 100.16, 1e-9);
    EXPECT_EQ(m.sim.ClockPrev, 0.08);
}

TEST(ClockWait, SystemClockWithoutInjection) {
    const double t = SystemTimeOfDay();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 86400.0);
    Model m;
    m.sim.RunState = RunState::Running;
    m.sim.TimeMode = TimeMode::RealTime;
    m.sim.SimTime = 0;
    AdvanceClock(m);  // first call: waits for a millisecond
    EXPECT_GE(m.sim.Dt, 0.001);
    EXPECT_LT(m.sim.Dt, 0.5);
    AdvanceClock(m);
    EXPECT_GE(m.sim.Dt, 0.001);
    EXPECT_LT(m.sim.Dt, 0.5);
}

}  // namespace
}  // namespace kravelo
