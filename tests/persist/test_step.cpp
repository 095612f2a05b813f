// The whole step on the sample car: the order of the stages, the declutched
// step, the values the step sets again every time, the result rows and the
// invariants after every step of a drive cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "persist/constants.h"
#include "persist/files.h"
#include "persist/results.h"
#include "sim/defaults.h"
#include "sim/step.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::SourceDir;
using test::TempDir;

// The sample car in a folder of its own, read as the start-up sequence reads
// it, prepared as START prepares it, with the cycle's own time increments.
class SampleCarSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path sample = SourceDir() / "sample";
        if (!fs::exists(sample / "CONS.VAL")) GTEST_SKIP() << "no sample car";
        fs::copy(sample, dir.path(), fs::copy_options::recursive);
        AttachFiles(m);
        m.cfg.StartFolder = dir.path().string();
        InitDefaults(m);
        m.cfg.ConstantsFileName = dir.file("CONS.VAL");
        ReadConstants(m);
        m.cfg.SaveFlags = {'0', '0', '0', '0'};  // no result files unless a test asks
        m.cfg.EndTime = 1e9;
        m.cfg.EndDistance = 1e9;
        m.sim.TimeMode = TimeMode::Cycle;
        m.sim.DriveMode = DriveMode::Cycle;
        m.sim.CycleType = CycleType::Time;
        m.svc.Notice = [this](const std::string& t) { notices.push_back(t); };
        m.cfg.ConstantsChanged = 1;
        MapPointStage(m);
        m.cfg.ConstantsChanged = 0;
    }

    // One frame as far as the simulation core is concerned.
    void Frame(char key = '.') {
        if (key != '.') m.sim.KeyCommand = key;
        ++m.sim.StepCount;
        m.sim.RunState = RunState::Running;
        SimulationStep(m);
        WriteStepRows(m);
        if (m.sim.KeyCommand != 'C' && m.sim.KeyCommand != 'c') m.sim.KeyCommand = '.';
    }

    // Frames until the car has some speed (about 15 s into the cycle).
    void DriveOff() {
        for (int i = 0; i < 200 && m.sim.Speed < 4; ++i) Frame();
        ASSERT_GT(m.sim.Speed, 4) << "the sample cycle does not get the car going";
    }

    TempDir dir;
    Model m;
    std::vector<std::string> notices;
};

// Clutch out: no torque, no fuel, no emissions; the gear stays, and only the
// road load and the brake act on the speed.
TEST_F(SampleCarSteps, DeclutchedStep) {
    DriveOff();
    const SimState before = m.sim;
    for (const char key : {'c', 'C'}) {
        Frame(key);
        const SimState& s = m.sim;
        SCOPED_TRACE(key);
        EXPECT_GT(s.EngineRpm, 2);
        EXPECT_EQ(s.EngineTorque, 0);
        EXPECT_EQ(s.FuelFlow, 0);
        EXPECT_EQ(s.EnginePower, 0);
        EXPECT_EQ(s.EngineCurrent, 0);
        EXPECT_EQ(s.DemandCurrent, 0);
        EXPECT_EQ(s.Gear, before.Gear);
        EXPECT_EQ(s.RatioInGear, before.RatioInGear);
        EXPECT_EQ(s.GearStageRpm, before.GearStageRpm);
        const int g = s.Gear;
        EXPECT_EQ(s.WheelPower,
                  s.GearEfficiencyB[g] * s.GearEfficiencyA[g] * (0 - m.cfg.AuxPower) / 10000);
        EXPECT_EQ(s.FuelLeft, before.FuelLeft);
        EXPECT_EQ(s.CoTotal, before.CoTotal);
        EXPECT_EQ(s.NoxTotal, before.NoxTotal);
        EXPECT_EQ(s.HcTotal, before.HcTotal);
        EXPECT_EQ(s.DriveTorque, 0);
        EXPECT_DOUBLE_EQ(s.Speed, s.PrevSpeed + (0 - s.ResistanceForce - s.BrakeForce) /
                                                    m.cfg.VehicleMass * s.Dt);
        EXPECT_LT(s.Speed, s.PrevSpeed);
    }
    // The declutch lasts until another command replaces it.
    Frame();
    EXPECT_EQ(m.sim.FuelFlow, 0);
    Frame('x');
    EXPECT_GT(m.sim.FuelFlow, 0);
    EXPECT_LT(m.sim.FuelLeft, before.FuelLeft);
    EXPECT_GT(m.sim.CoTotal, before.CoTotal);
}

// A declutched first step leaves the gear table unread; the first step that
// runs the transmission stage reads it.
TEST_F(SampleCarSteps, DeclutchedFirstStepReadsTheGearTableLater) {
    Frame('c');
    EXPECT_FALSE(m.sim.GearTableLoaded);
    EXPECT_EQ(m.sim.Gear, 0);
    // No engine speed yet: the drive torque is taken as 0, and the user is
    // told once.
    EXPECT_EQ(m.sim.DriveTorque, 0);
    EXPECT_EQ(m.sim.Speed, 0.001);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("EngineRpm"), std::string::npos);
    Frame('x');
    EXPECT_TRUE(m.sim.GearTableLoaded);
    EXPECT_NEAR(m.sim.GearRatio[1], 478.85, 1e-12);
    EXPECT_GE(m.sim.Gear, 1);
}

TEST_F(SampleCarSteps, ResetsVoltageAndSpareValueEveryStep) {
    DriveOff();
    m.sim.NominalVoltage = 100;  // as a snapshot may hold them
    m.sim.SpareStartValue = 5;
    Frame();
    EXPECT_EQ(m.sim.NominalVoltage, 120.0);
    EXPECT_EQ(m.sim.SpareStartValue, 100.0);
}

TEST_F(SampleCarSteps, QuitEndsTheRunBeforeTheNextStep) {
    DriveOff();
    EXPECT_FALSE(RunEnded(m));
    Frame('Q');
    EXPECT_TRUE(RunEnded(m));
}

TEST_F(SampleCarSteps, NoTorqueAxisSearchInsideAStep) {
    DriveOff();
    m.sim.TorqueAxisMax = 400;
    m.cfg.ConstantsChanged = 1;  // as a loaded snapshot may leave it
    Frame();
    EXPECT_EQ(m.sim.TorqueAxisMax, 400);
    EXPECT_EQ(m.sim.TorqueAxisScale, 2);
    EXPECT_EQ(m.sim.MapPointX, static_cast<int>(m.sim.EngineRpm / 20.0));
}

// Each result file gets a row only when its flag is "1" and it is recording.
TEST_F(SampleCarSteps, ResultRowsFollowTheirFlags) {
    m.cfg.Tresultat = dir.file("R.TXT");
    m.cfg.Tresultatp = dir.file("RP.TXT");
    m.cfg.SaveFlags = {'1', '1', '1', '1'};
    m.rec.ResultState = ResultState::Closed;
    m.rec.ResultStateP = ResultState::Closed;
    OpenResultFiles(m);
    ASSERT_EQ(m.rec.ResultState, ResultState::Recording);
    ASSERT_EQ(m.rec.ResultStateP, ResultState::Recording);
    m.cfg.SaveFlags = {'0', '1', '1', '1'};
    for (int i = 0; i < 3; ++i) Frame();
    m.cfg.SaveFlags = {'1', '0', '1', '1'};
    Frame();
    FlushResultFiles(m);
    auto lines = [](const std::string& path) {
        const std::string t = test::ReadFileBytes(path);
        return static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    };
    EXPECT_EQ(lines(m.cfg.Tresultat), 2 + 1);
    EXPECT_EQ(lines(m.cfg.Tresultatp), 2 + 3);
    CloseResultFile(m);
    CloseResultFileP(m);
}

// The invariants of the state after every step of the whole time cycle.
TEST_F(SampleCarSteps, InvariantsHoldThroughTheCycle) {
    double prevDistance = 0;
    int steps = 0;
    while (!RunEnded(m) && steps < 3000) {
        Frame();
        ++steps;
        const SimState& s = m.sim;
        SCOPED_TRACE(::testing::Message() << "step " << steps << " at " << s.SimTime << " s");
        ASSERT_GE(s.Dt, 0.001);
        ASSERT_GE(s.Speed, 0.001);
        ASSERT_LE(s.EngineRpm, m.cfg.MaxEngineRpm);
        ASSERT_GE(s.BrakeForce, 0);
        ASSERT_LE(s.BrakeForce, m.cfg.MaxBrakeForce);
        ASSERT_EQ(s.NominalVoltage, 120.0);
        ASSERT_EQ(s.SpareStartValue, 100.0);
        ASSERT_GE(s.Gear, 1);
        ASSERT_LE(s.Gear, 10);
        ASSERT_GE(s.TotalDistance, prevDistance);
        for (double v : {s.Speed, s.EngineTorque, s.EnginePower, s.FuelFlow, s.FuelLeft, s.CoTotal,
                         s.NoxTotal, s.HcTotal, s.Altitude, s.WheelPower})
            ASSERT_TRUE(std::isfinite(v));
        prevDistance = s.TotalDistance;
    }
    EXPECT_GT(steps, 100);
    EXPECT_GT(m.sim.TotalDistance, 1000);
    EXPECT_GT(m.sim.CoTotal, 0);
    EXPECT_TRUE(notices.empty()) << notices.front();
}

// ------------------------------------------------------------ small parts

TEST(RunEnded, ModeCodeHundredTimeOrDistance) {
    struct Case {
        int32_t modeCode;
        double simTime, endTime, distance, endDistance;
        bool ended;
    };
    for (const Case c : {Case{0, 10, 100, 10, 100, false}, Case{100, 10, 100, 10, 100, true},
                         Case{99, 10, 100, 10, 100, false}, Case{0, 100, 100, 10, 100, true},
                         Case{0, 10, 9, 10, 100, true},  // "Q": EndTime = SimTime - 1
                         Case{0, 10, 100, 100, 100, true}, Case{0, 10, 100, 101, 100, true}}) {
        Model m;
        m.sim.ModeCode = c.modeCode;
        m.sim.SimTime = c.simTime;
        m.cfg.EndTime = c.endTime;
        m.sim.TotalDistance = c.distance;
        m.cfg.EndDistance = c.endDistance;
        EXPECT_EQ(RunEnded(m), c.ended) << c.modeCode << " " << c.simTime << " " << c.distance;
    }
}

TEST(Div, ZeroDivisorGivesZeroAndOneNoticeARun) {
    Model m;
    std::vector<std::string> notices;
    m.svc.Notice = [&](const std::string& t) { notices.push_back(t); };
    EXPECT_EQ(Div(m, 6, 3, "A"), 2);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(Div(m, 6, 0, "VehicleMass"), 0);
    EXPECT_EQ(Div(m, 6, -0.0, "RefMass"), 0);
    EXPECT_EQ(Div(m, -6, 0, "RefMass"), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Division med noll: VehicleMass är 0. Kvoten räknas som 0.");
    EXPECT_TRUE(m.sim.ZeroDivisorNoticed);

    Model quiet;  // no one to tell
    EXPECT_EQ(Div(quiet, 1, 0, "Dt"), 0);
    EXPECT_TRUE(quiet.sim.ZeroDivisorNoticed);
}

}  // namespace
}  // namespace kravelo

namespace kravelo {
namespace {

// The check after every step: any infinity or NaN among the outputs is found
// and named, whichever output and whichever kind; no finite value is, the
// largest, the smallest and −0 included.
TEST(FiniteCheck, FindsEveryNonFiniteOutputAndNoFiniteOne) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Field {
        double SimState::*value;
        const char* name;
    };
    const Field fields[] = {{&SimState::SimTime, "SimTime"},
                            {&SimState::Speed, "Speed"},
                            {&SimState::EngineEfficiency, "EngineEfficiency"},
                            {&SimState::HcTotal, "HcTotal"},
                            {&SimState::GearStageRpm, "GearStageRpm"}};
    SimState s{};
    EXPECT_EQ(FirstNonFinite(s), nullptr);
    for (const Field& f : fields)
        for (double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         4.9e-324, -0.0, 1e308}) {
            s.*f.value = v;
            EXPECT_EQ(FirstNonFinite(s), nullptr) << f.name << " " << v;
        }
    for (const Field& f : fields)
        for (double v : {inf, -inf, nan, -nan}) {
            SimState t{};
            t.*f.value = v;
            const char* found = FirstNonFinite(t);
            ASSERT_NE(found, nullptr) << f.name << " " << v;
            EXPECT_STREQ(found, f.name);
        }
}

}  // namespace
}  // namespace kravelo
