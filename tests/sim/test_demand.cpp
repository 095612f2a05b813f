// The driver's demand and the brake: throttle and cruise commands, mouse
// driving, the cycle's throttle modes, the cruise control and its brake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/step.h"
#include "tests/support/fake_car.h"

namespace kravelo {
namespace {

// Maximum power 120 x 500 = 60000 W, so a throttle step is 2500 W.
constexpr double kMaxDemandCurrent = 500;
// This is the expected cap on WheelPower in the throttle, direct and cruise cases. It holds only
// while DemandModel keeps NominalVoltage at 120 and MaxDemandCurrent at kMaxDemandCurrent.
constexpr double kMaxPower = 60000;

// Builds a running model that drives the cycle with no key pressed ('.'), at 10 m/s, with a cycle
// demand of 10 m/s and a 0.04 s step. Each test changes only the fields it is about.
Model DemandModel() {
    Model m;
    SimState& s = m.sim;
    s.RunState = RunState::Running;
    s.StepCount = 5;
    s.KeyCommand = '.';
    s.DriveMode = DriveMode::Cycle;
    // Every check of DemandCurrent divides WheelPower by this 120.
    s.NominalVoltage = 120.0;
    s.CruiseSteps = 1;
    s.BrakeSteps = 1;
    s.Dt = 0.04;
    s.SimTime = 100;
    s.Speed = 10;
    s.CycleSpeedDemand = 10;
    m.cfg.MaxDemandCurrent = kMaxDemandCurrent;
    // A brake press adds a tenth of this, 500 N, and the mouse brake scales up to it.
    m.cfg.MaxBrakeForce = 5000;
    m.cfg.VehicleMass = 1000;
    // Enters the cruise control's air term as s x 0.6 x s / 4.
    m.cfg.RefAirDragArea = 0.6;
    // Far beyond SimTime, so the drop to 99 on 'Q' is plain to see.
    m.cfg.EndTime = 1e6;
    m.cfg.RoadCurvesOn = 'N';
    // Driving resistance 100 N at 0, 200 at 10, 400 at 20, 700 at 30 m/s.
    test::UseFakeCar(m)->roadLoad = {{{0, 100}, {10, 200}, {20, 400}, {30, 700}, {60, 2500}}};
    return m;
}

// ------------------------------------------------------------ commands

TEST(DemandStage, ThrottleCommands) {
    struct Case {
        char key, driveBefore;
        double powerBefore;
        char driveAfter;
        double powerAfter;
    };
    // 'I' and 'i' move the power by 2500 W, and 'P' and 'p' by 500 W; each switches to the key
    // mode of its upper-case letter. The power is capped at kMaxPower and floored at 0.005 W, e.g.
    // 1000 - 2500 gives 0.005. '0' sets 0.5 W and keeps the mode; 'Q' and 'q' keep both.
    const Case cases[] = {
        {'I', ' ', 10000, 'I', 12500},     {'i', ' ', 10000, 'I', 7500},
        {'I', 'P', 59000, 'I', kMaxPower}, {'i', 'I', 1000, 'I', 0.005},
        {'P', ' ', 10000, 'P', 10500},     {'p', 'I', 10000, 'P', 9500},
        {'p', 'P', 300, 'P', 0.005},       {'P', 'P', 59800, 'P', kMaxPower},
        {'0', 'I', 10000, 'I', 0.5},       {'0', 'P', 10000, 'P', 0.5},
        {'Q', 'I', 10000, 'I', 10000},     {'q', 'P', 10000, 'P', 10000},
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.KeyCommand = c.key;
        m.sim.DriveMode = DriveMode{c.driveBefore};
        m.sim.WheelPower = c.powerBefore;
        // Set nonzero so that the clearing checked below is visible.
        m.sim.TargetSpeed = 3;
        DemandStage(m);
        const SimState& s = m.sim;
        EXPECT_EQ(s.DriveMode, DriveMode{c.driveAfter})
            << "'" << c.key << "' from '" << c.driveBefore << "'";
        EXPECT_DOUBLE_EQ(s.WheelPower, c.powerAfter) << "'" << c.key << "'";
        EXPECT_DOUBLE_EQ(s.DemandCurrent, c.powerAfter / 120) << "'" << c.key << "'";
        // The mode from before the command is saved, even when the command leaves the mode as it
        // was.
        EXPECT_EQ(s.SavedDriveMode, DriveMode{c.driveBefore}) << "'" << c.key << "'";
        EXPECT_EQ(s.TargetSpeed, 0) << "'" << c.key << "'";  // key modes have no target
        EXPECT_EQ(s.SpeedBlend, 1.0);
    }
}

// 'Q' sets EndTime to 99, below the model's SimTime of 100, and leaves the drive mode at the key
// throttle.
TEST(DemandStage, QuitLeavesTheModeAsItWas) {
    Model m = DemandModel();
    m.sim.KeyCommand = 'Q';
    m.sim.DriveMode = DriveMode::KeyThrottle;
    DemandStage(m);
    EXPECT_EQ(m.cfg.EndTime, 99);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::KeyThrottle);
}

// Each key goes through CycleStage and then DemandStage, in that order. '8' gives the same 2500 W
// rise as 'I', from 10000 to 12500, and '2' the same fall back to 10000.
TEST(DemandStage, EightBecomesAThrottleStepFromTheLastEnginePower) {
    Model m = DemandModel();
    m.sim.CycleType = CycleType::Time;
    m.sim.NextRowStart = 1e9;  // no cycle row is due
    m.sim.WheelPower = 10000;  // as the last engine stage left it
    m.sim.KeyCommand = '8';
    CycleStage(m);
    DemandStage(m);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::KeyThrottle);
    EXPECT_DOUBLE_EQ(m.sim.WheelPower, 12500);
    m.sim.KeyCommand = '2';
    CycleStage(m);
    DemandStage(m);
    EXPECT_DOUBLE_EQ(m.sim.WheelPower, 10000);
}

TEST(DemandStage, ThrottleStepsWaitForTheirInterval) {
    struct Case {
        char key;
        double simTime, clockBefore;
        bool stepped;
        double clockAfter;
    };
    // With a 0.5 s interval, a step needs SimTime to be more than one interval past
    // ThrottleStepClock, and the clock then moves on by exactly 0.5. At 10.2 against 9.6 the gap
    // is 0.6, so the clock goes to 10.1; at 10.0 the gap of 0.4 is too small. 'P', '<' and '0'
    // move the clock the same way, but only 'I' and 'i' have their power checked.
    const Case cases[] = {
        {'I', 10.0, 9.6, false, 9.6},  {'I', 10.2, 9.6, true, 10.1},  {'i', 10.2, 9.6, true, 10.1},
        {'I', 10.1, 9.6, false, 9.6},  // exactly one interval on: not yet
        {'P', 10.2, 9.6, false, 10.1}, {'<', 10.2, 9.6, false, 10.1}, {'0', 10.2, 9.6, false, 10.1},
        {'P', 10.0, 9.6, false, 9.6},
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.cfg.ThrottleStepInterval = 0.5;
        m.sim.KeyCommand = c.key;
        m.sim.DriveMode = DriveMode::KeyThrottle;
        m.sim.WheelPower = 10000;
        m.sim.SimTime = c.simTime;
        m.sim.ThrottleStepClock = c.clockBefore;
        DemandStage(m);
        EXPECT_DOUBLE_EQ(m.sim.ThrottleStepClock, c.clockAfter) << c.key << " at " << c.simTime;
        if (c.key == 'I' || c.key == 'i') {
            const double expected = c.stepped ? (c.key == 'I' ? 12500 : 7500) : 10000;
            EXPECT_DOUBLE_EQ(m.sim.WheelPower, expected) << c.key << " at " << c.simTime;
        }
    }
}

// ThrottleStepClock starts at 0 and SimTime stays at 100, so each accepted press moves the clock
// on by 0.5 s. After 199 presses the clock reaches 99.5, where the gap of 0.5 is no longer more
// than the interval. The remaining 51 presses do nothing.
TEST(DemandStage, ThrottleClockCatchesUpOneIntervalAtATime) {
    Model m = DemandModel();
    m.cfg.ThrottleStepInterval = 0.5;
    m.sim.DriveMode = DriveMode::KeyThrottle;
    m.sim.SimTime = 100;
    int accepted = 0;
    for (int press = 0; press < 250; ++press) {
        m.sim.KeyCommand = 'I';
        // Cleared before each press, so only an accepted press lifts the power above 1 W.
        m.sim.WheelPower = 0;
        DemandStage(m);
        if (m.sim.WheelPower > 1) ++accepted;
    }
    // Accepted while the account is more than one interval behind 100 s.
    EXPECT_EQ(accepted, 199);
    EXPECT_EQ(m.sim.ThrottleStepClock, 99.5);

    // From then on at most one step per interval of simulated time.
    const struct {
        double simTime;
        bool stepped;
        double clock;
    } later[] = {
        {100.4, true, 100}, {100.4, false, 100}, {100.5, false, 100}, {100.6, true, 100.5}};
    for (const auto& l : later) {
        m.sim.WheelPower = 0;
        m.sim.SimTime = l.simTime;
        m.sim.KeyCommand = 'I';
        DemandStage(m);
        EXPECT_EQ(m.sim.WheelPower > 1, l.stepped) << l.simTime;
        EXPECT_EQ(m.sim.ThrottleStepClock, l.clock) << l.simTime;
    }
}

TEST(DemandStage, CruiseTargetCommands) {
    struct Case {
        char key, driveBefore;
        double targetBefore, targetAfter;
    };
    // '>' and '<' move the target by 1 m/s and become the drive mode. A commanded target is held
    // between 0.01 and 50, so 1.005 - 1 gives 0.01 and 50 + 1 stays 50.
    const Case cases[] = {
        {'>', ' ', 10, 11}, {'<', ' ', 10, 9},     {'>', 'I', 10, 11},
        {'>', '<', 50, 50}, {'<', '>', 0.5, 0.01}, {'<', '<', 1.005, 0.01},
        {'.', '>', 17, 17}, {'.', '<', 60, 60},  // no command: no limits
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.KeyCommand = c.key;
        m.sim.DriveMode = DriveMode{c.driveBefore};
        m.sim.TargetSpeed = c.targetBefore;
        m.sim.Speed = 5;
        DemandStage(m);
        const char expectedMode = c.key == '.' ? c.driveBefore : c.key;
        EXPECT_EQ(m.sim.DriveMode, DriveMode{expectedMode}) << c.key << " " << c.targetBefore;
        EXPECT_DOUBLE_EQ(m.sim.TargetSpeed, c.targetAfter) << c.key << " " << c.targetBefore;
        EXPECT_GE(m.sim.WheelPower, 5.0);  // the cruise control sets the power
    }
}

// Each of these letters hands control back to the cycle: the mode goes to Cycle and the target to
// CycleSpeedDemand, 13 here.
TEST(DemandStage, CycleKeysGiveTheEngineBackToTheCycle) {
    for (char key : {'F', 'f', 'K', 'k', 'T', 't'}) {
        Model m = DemandModel();
        m.sim.KeyCommand = key;
        m.sim.DriveMode = DriveMode::KeyThrottle;
        m.sim.CycleSpeedDemand = 13;
        DemandStage(m);
        EXPECT_EQ(m.sim.DriveMode, DriveMode::Cycle) << key;
        EXPECT_EQ(m.sim.TargetSpeed, 13) << key;
    }
}

// ------------------------------------------------------------ mouse

TEST(DemandStage, MouseHeightSetsPowerOrBrake) {
    // From 0 to 125, MouseY sets a current that falls linearly from 500 to 0 as 500 x (1 - y/125),
    // e.g. 60 gives 260. From 125 to 250 the engine power is zeroed and the brake rises to its
    // maximum, e.g. (200 - 125) / 125 = 0.6 of 5000. MouseY is held at 250, and above the window
    // the current is capped at 500.
    struct Case {
        int32_t y, yAfter;
        double demandCurrent, brake;
        bool engineStopped;
    };
    // MaxDemandCurrent 500, MaxBrakeForce 5000.
    const Case cases[] = {
        {0, 0, 500, 0, false},     {60, 60, 260, 0, false},  // 0.52 of the maximum
        {124, 124, 4, 0, false},   {125, 125, 0, 0, true},
        {200, 200, 0, 3000, true},  // 0.6 of the maximum brake
        {250, 250, 0, 5000, true}, {300, 250, 0, 5000, true},
        {-10, -10, 500, 0, false},  // above the window: capped at the maximum
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.DriveMode = DriveMode::Mouse;
        m.sim.MouseY = c.y;
        // WheelPower, DemandCurrent and BrakeForce must all be rewritten. EnginePower must keep
        // 1234 unless the engine is stopped.
        m.sim.WheelPower = 9999;
        m.sim.DemandCurrent = 83;
        m.sim.BrakeForce = 777;
        m.sim.EnginePower = 1234;
        m.sim.CycleSpeedDemand = 13;
        DemandStage(m);
        const SimState& s = m.sim;
        EXPECT_EQ(s.MouseY, c.yAfter) << c.y;
        EXPECT_DOUBLE_EQ(s.DemandCurrent, c.demandCurrent) << c.y;
        EXPECT_DOUBLE_EQ(s.WheelPower, 120 * c.demandCurrent) << c.y;
        EXPECT_DOUBLE_EQ(s.BrakeForce, c.brake) << c.y;
        EXPECT_EQ(s.EnginePower, c.engineStopped ? 0 : 1234) << c.y;
        EXPECT_EQ(s.TargetSpeed, 13) << c.y;
        EXPECT_EQ(s.DriveMode, DriveMode::Mouse);
    }
}

// Steering moves only in mode 'M' with RoadCurvesOn 'J' or 'j'. MouseX within 318 to 322 does
// nothing. Outside that band, the distance past it times 0.002 x Speed x Dt is added and, in these
// cases, rounded to the nearest whole step, e.g. 0.16 gives 0 and 0.6048 gives 1.
TEST(DemandStage, MouseSteering) {
    struct Case {
        int32_t x;
        char roadCurves, driveMode;
        double dt;
        int32_t after;
    };
    // Speed 20, steering position 0 before.
    const Case cases[] = {
        {320, 'J', 'M', 0.04, 0}, {318, 'J', 'M', 25, 0},   {322, 'J', 'M', 25, 0},
        {323, 'J', 'M', 25, 1},   {317, 'J', 'M', 25, -1},  // 1 x 0.002 x 20 x 25 = 1
        {422, 'J', 'M', 0.04, 0},                           // +0.16
        {700, 'J', 'M', 0.04, 1},                           // 378 x 0.0016 = 0.6048
        {0, 'J', 'M', 0.04, -1},                            // -0.5088
        {700, 'j', 'M', 0.04, 1}, {700, 'N', 'M', 0.04, 0}, {700, 'J', ' ', 0.04, 0},
        {700, 'J', 'I', 0.04, 0},
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.cfg.RoadCurvesOn = c.roadCurves;
        m.sim.DriveMode = DriveMode{c.driveMode};
        m.sim.MouseX = c.x;
        m.sim.MouseY = 100;
        m.sim.Speed = 20;
        m.sim.Dt = c.dt;
        DemandStage(m);
        EXPECT_EQ(m.sim.SteeringPos, c.after) << c.x << " " << c.roadCurves << c.driveMode;
    }
}

// ------------------------------------------------ cycle throttle modes

TEST(DemandStage, DirectModes) {
    // 'J' reads the cycle's column 2 as a current at 120 V (300 x 120 = 36000 W), and 'W' reads it
    // as kW; both are capped at kMaxPower. 'I' rebuilds the power from the kept DemandCurrent (100
    // x 120 = 12000), and 'P' keeps the power. Only 'Y' takes its target from the cycle; the
    // others clear it to 0.
    struct Case {
        char mode;
        double cycleDemand, powerBefore, demandCurrentBefore;
        double power, target;
    };
    const Case cases[] = {
        {'J', 300, 5, 5, 36000, 0},      // column 2 as throttle
        {'J', 600, 5, 5, kMaxPower, 0},  // 72000 W capped
        {'W', 20, 5, 5, 20000, 0},       // column 2 in kW
        {'W', 100, 5, 5, kMaxPower, 0},  // 100 kW capped
        {'I', 13, 5, 100, 12000, 0},     // the key setting is kept as a current
        {'P', 13, 7000, 5, 7000, 0},     // and in mode P as a power
        {'Y', 13, 4321, 5, 4321, 13},    // power unchanged, target from the cycle
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.DriveMode = DriveMode{c.mode};
        m.sim.CycleSpeedDemand = c.cycleDemand;
        m.sim.WheelPower = c.powerBefore;
        m.sim.DemandCurrent = c.demandCurrentBefore;
        m.sim.TargetSpeed = 3;
        DemandStage(m);
        EXPECT_DOUBLE_EQ(m.sim.WheelPower, c.power) << c.mode << " " << c.cycleDemand;
        EXPECT_DOUBLE_EQ(m.sim.DemandCurrent, c.power / 120) << c.mode << " " << c.cycleDemand;
        EXPECT_EQ(m.sim.TargetSpeed, c.target) << c.mode;
    }
}

// ---------------------------------------------------- cruise control

TEST(DemandStage, CruiseControl) {
    struct Case {
        char mode;
        double speed, target, slope;
        int32_t cruiseSteps;
        double dt;
        char offsetMode;
        double offset;
        double resistance, power;
    };
    // Vehicle mass 1000 kg, RefAirDragArea 0.6. Worked by hand:
    // s = speed + target; table at s/2; minus s x 0.6 x s / 4.
    const Case cases[] = {
        // s 20: 200 - 60 = 140; tau 0.5; (0 + 140) x 10.
        {' ', 10, 10, 0, 1, 0.04, 0, 0, 140, 1400},
        // s 18: table 190, slope 1000 x 9.81 x 2 / 100 = 196.2, air 48.6 -> 337.6;
        // tau 2 x 0.5 = 1: (1000 x 2 + 337.6) x 9.
        {' ', 8, 10, 2, 2, 0.04, 0, 0, 337.6, 21038.4},
        // Offset with the speed factor (10 - 2.8) x 0.73 / 30.8 + 1.
        {' ', 10, 10, 0, 1, 0.04, 'K', 50, 81.467532467532465, 814.67532467532465},
        // Any other offset mode subtracts the offset as it is.
        {' ', 10, 10, 0, 1, 0.04, 'k', 50, 90, 900},
        {' ', 10, 10, 0, 1, 0.04, 0, -50, 190, 1900},
        // Steps longer than 0.5 s: tau = 1 x 0.8.
        {' ', 8, 10, 0, 1, 0.8, 0, 0, 141.4, 23772.6},
        // Too fast: at least 5 W.
        {' ', 20, 10, 0, 1, 0.04, 0, 0, 300 - 135, 5},
        // Far too slow: capped at the maximum.
        {' ', 0.001, 50, 0, 1, 0.04, 0, 0, 550.015 - 375.015000150000, kMaxPower},
        // Unlisted letters follow the cycle with the cruise control too.
        {'X', 10, 10, 0, 1, 0.04, 0, 0, 140, 1400},
    };
    // The expected power is (VehicleMass x (target - speed) / tau + resistance) x s / 2, where tau
    // = CruiseSteps x the larger of Dt and 0.5 s. The result is then held between 5 W and
    // kMaxPower. For speed 8 and Dt 0.8 that gives (1000 x 2 / 0.8 + 141.4) x 9 = 23772.6.
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.DriveMode = DriveMode{c.mode};
        m.sim.Speed = c.speed;
        m.sim.CycleSpeedDemand = c.target;
        m.sim.Slope = c.slope;
        m.sim.CruiseSteps = c.cruiseSteps;
        m.sim.Dt = c.dt;
        m.sim.ResistanceOffsetMode = c.offsetMode;
        m.sim.ResistanceOffset = c.offset;
        m.sim.WheelPower = 77;
        DemandStage(m);
        EXPECT_NEAR(m.sim.CruiseResistance, c.resistance, 1e-9) << c.speed << " " << c.target;
        // The tolerance is relative, since the powers range from 5 W to 60000 W.
        EXPECT_NEAR(m.sim.WheelPower, c.power, 1e-9 * c.power) << c.speed << " " << c.target;
        EXPECT_DOUBLE_EQ(m.sim.DemandCurrent, m.sim.WheelPower / 120);
        EXPECT_EQ(m.sim.TargetSpeed, c.target);
    }
}

// In the driver's target mode the target of 10 wins over the cycle's 25. With Speed also at 10,
// the power is the resistance term alone, 140 x 10.
TEST(DemandStage, CruiseControlFollowsTheDriversTarget) {
    Model m = DemandModel();
    m.sim.DriveMode = DriveMode::TargetUp;
    m.sim.TargetSpeed = 10;
    m.sim.CycleSpeedDemand = 25;
    DemandStage(m);
    EXPECT_EQ(m.sim.TargetSpeed, 10);
    EXPECT_NEAR(m.sim.WheelPower, 1400, 1e-9);
}

// '0' in cycle mode leaves the mode at Cycle, and the cruise control replaces the 9000 W with its
// own 1400 W. BrakeStage then adds no force, since Speed 10 is not above 1.1 x the target of 10.
TEST(DemandStage, BrakeKeyInCruiseModeLeavesThePowerToTheCruiseControl) {
    Model m = DemandModel();
    m.sim.KeyCommand = '0';
    m.sim.WheelPower = 9000;
    DemandStage(m);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::Cycle);
    EXPECT_NEAR(m.sim.WheelPower, 1400, 1e-9);
    BrakeStage(m);
    EXPECT_EQ(m.sim.BrakeForce, 0);
}

// With CruiseSteps 0 the speed term is left out. Over two calls only one notice is sent, and it
// names the field.
TEST(DemandStage, ZeroResponseStepsGiveNoSpeedTermAndOneNotice) {
    Model m = DemandModel();
    std::vector<std::string> notices;
    m.svc.Notice = [&](const std::string& text) { notices.push_back(text); };
    m.sim.CruiseSteps = 0;  // as a snapshot may hold it
    m.sim.Speed = 8;
    DemandStage(m);
    EXPECT_NEAR(m.sim.WheelPower, 141.4 * 9, 1e-9);  // resistance only
    DemandStage(m);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("CruiseSteps"), std::string::npos) << notices[0];
}

// ------------------------------------------------------------ brake

TEST(BrakeStage, KeysReleaseOrApplyTheBrake) {
    // In key mode 'I' only keys act on the brake. '0' adds 0.1 x 5000 = 500 N, and '1', '5', '4',
    // 'z', 'C' and '<' release it. The rest, including a byte above 127, leave it as it was.
    struct Case {
        char key;
        double after;
    };
    // Mode I, brake 1000 N before, maximum 5000 N.
    const Case cases[] = {
        {'0', 1500}, {'1', 0},    {'5', 0},    {'4', 0},    {'z', 0},    {'C', 0},
        {'<', 0},    {'{', 1000}, {'/', 1000}, {'.', 1000}, {' ', 1000}, {'\xE5', 1000},
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.sim.DriveMode = DriveMode::KeyThrottle;
        m.sim.BrakeForce = 1000;
        m.sim.KeyCommand = c.key;
        BrakeStage(m);
        // The key is printed as a number so that a non-printing byte is readable in a failure.
        EXPECT_EQ(m.sim.BrakeForce, c.after) << "key " << static_cast<int>(c.key);
    }
}

// Presses add 500 N each from 0, and no command holds the force. '4' releases it, and 4800 + 500
// is cut to the maximum of 5000.
TEST(BrakeStage, BrakePressesAddUpToTheMaximum) {
    Model m = DemandModel();
    m.sim.DriveMode = DriveMode::KeyThrottle;
    for (int press = 0; press < 3; ++press) {
        m.sim.KeyCommand = '0';
        BrakeStage(m);
    }
    EXPECT_DOUBLE_EQ(m.sim.BrakeForce, 1500);  // 0.3 of the maximum
    m.sim.KeyCommand = '.';
    BrakeStage(m);
    EXPECT_DOUBLE_EQ(m.sim.BrakeForce, 1500);  // stays without a command
    m.sim.KeyCommand = '4';
    BrakeStage(m);
    EXPECT_EQ(m.sim.BrakeForce, 0);

    m.sim.BrakeForce = 4800;
    m.sim.KeyCommand = '0';
    BrakeStage(m);
    EXPECT_EQ(m.sim.BrakeForce, 5000);
}

// Only the cruise modes (' ', '<', '>' and unlisted letters) brake, and only when Speed is
// strictly above 1.1 x the target. The force is VehicleMass x (speed - target) / (BrakeSteps x Dt)
// - ResistanceForce, e.g. 1000 x 2 / (2 x 0.5) - 100 = 1900. It is not allowed below 0 and is
// capped at MaxBrakeForce. Below the threshold the 1234 N is released. The key modes keep it,
// though the cap still applies to them.
TEST(BrakeStage, CruiseBrake) {
    struct Case {
        char mode;
        double speed, target;
        int32_t brakeSteps;
        double dt, resistance, maxBrake, after;
    };
    // Vehicle mass 1000 kg; brake force 1234 N before.
    const Case cases[] = {
        {' ', 12, 10, 1, 0.04, 100, 1e5, 49900},  // 2 x 1000 / 0.04 - 100
        {' ', 11, 10, 1, 0.04, 0, 1e5, 0},        // exactly 1.1 x the target
        {' ', 11.000000000000002, 10, 1, 0.04, 0, 1e5, 25000.000000000044},
        {' ', 10.5, 10, 1, 0.04, 0, 1e5, 0},
        {' ', 12, 10, 2, 0.5, 100, 1e5, 1900},
        {' ', 12, 10, 1, 0.04, 100, 5000, 5000},
        {' ', 12, 10, 1, 0.04, 60000, 1e5, 0},
        {'<', 12, 10, 1, 0.04, 100, 1e5, 49900},
        {'>', 12, 10, 1, 0.04, 100, 1e5, 49900},
        {'X', 12, 10, 1, 0.04, 100, 1e5, 49900},
        {'I', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'J', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'M', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'P', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'W', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'Y', 12, 10, 1, 0.04, 100, 1e5, 1234},
        {'I', 12, 10, 1, 0.04, 100, 1000, 1000},  // clamped in every mode
    };
    for (const Case& c : cases) {
        Model m = DemandModel();
        m.cfg.MaxBrakeForce = c.maxBrake;
        m.sim.DriveMode = DriveMode{c.mode};
        m.sim.Speed = c.speed;
        m.sim.TargetSpeed = c.target;
        m.sim.BrakeSteps = c.brakeSteps;
        m.sim.Dt = c.dt;
        m.sim.ResistanceForce = c.resistance;
        m.sim.BrakeForce = 1234;
        BrakeStage(m);
        EXPECT_NEAR(m.sim.BrakeForce, c.after, 1e-9) << "'" << c.mode << "' " << c.speed;
    }
}

// With BrakeSteps 0 the cruise brake gives no force, even at Speed 20 against a target of 10,
// where one step would brake hard.
TEST(BrakeStage, ZeroBrakeStepsBrakeNothing) {
    Model m = DemandModel();
    m.sim.BrakeSteps = 0;
    m.sim.Speed = 20;
    m.sim.TargetSpeed = 10;
    BrakeStage(m);
    EXPECT_EQ(m.sim.BrakeForce, 0);
}

}  // namespace
}  // namespace kravelo
