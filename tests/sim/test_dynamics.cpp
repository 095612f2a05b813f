// Slope, road load, longitudinal dynamics and distance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/step.h"
#include "tests/support/fake_car.h"

namespace kravelo {
namespace {

// ------------------------------------------------------------ slope

// Presses one key per step and returns the slope after the last one.
double PressSlopeKeys(Model& m, const std::string& keys) {
    for (char k : keys) {
        // The key is set before each call because SlopeStage reads one KeyCommand per step, so a
        // string of n keys is n steps.
        m.sim.KeyCommand = k;
        SlopeStage(m);
    }
    return m.sim.Slope;
}

// Each L adds 0.5 and each l takes 0.5 off, held within -40 to 40: ten L from 0 give 5, and "Ll.l"
// from 2 goes 2.5, 2, 2, 1.5 because '.' changes nothing.
TEST(SlopeStage, KeysMoveHalfAPercentWithinForty) {
    struct Case {
        double start;
        std::string keys;
        double slope;
    };
    for (const Case& c :
         {Case{0, std::string(10, 'L'), 5.0}, Case{40, "L", 40}, Case{39.5, "LL", 40},
          Case{-39.5, "l", -40}, Case{-39.5, "ll", -40}, Case{2, "Ll.l", 1.5}, Case{0, "x", 3}}) {
        Model m;
        m.sim.SlopeMode = SlopeMode::Cycle;
        m.sim.Slope = c.start;
        m.sim.CycleSlope = 3;
        // The "x" case stays in Cycle mode, so the stage replaces the slope with CycleSlope and 3
        // is expected.
        if (c.keys != "x") m.sim.SlopeMode = SlopeMode::Keys;
        EXPECT_EQ(PressSlopeKeys(m, c.keys), c.slope) << c.start << " " << c.keys;
    }
}

TEST(SlopeStage, DriverKeepsTheSlopeUntilFKOrT) {
    // Upper and lower case of these three letters return to Cycle mode, and the same step already
    // takes CycleSlope over the keyed slope.
    for (const char back : {'t', 'T', 'f', 'F', 'k', 'K'}) {
        Model m;
        m.sim.SlopeMode = SlopeMode::Cycle;
        m.sim.CycleSlope = 3;
        // From Cycle mode the first L switches to Keys mode and adds to the current slope of 0
        // rather than to CycleSlope, so two presses give 1.
        PressSlopeKeys(m, "LL.");
        EXPECT_EQ(m.sim.SlopeMode, SlopeMode::Keys);
        EXPECT_EQ(m.sim.Slope, 1.0);  // the cycle's 3 % is ignored
        m.sim.KeyCommand = back;
        SlopeStage(m);
        EXPECT_EQ(m.sim.SlopeMode, SlopeMode::Cycle);
        EXPECT_EQ(m.sim.Slope, 3) << back;
    }
}

TEST(SlopeStage, CycleSlopeOfHundredOrMoreLeavesTheSlope) {
    for (const double cycle : {100.0, 150.0, 99.5, -120.0}) {
        Model m;
        m.sim.SlopeMode = SlopeMode::Cycle;
        m.sim.KeyCommand = '.';
        m.sim.Slope = 4;
        m.sim.CycleSlope = cycle;
        SlopeStage(m);
        // Only a CycleSlope of 100 or more is skipped; -120 is taken as it is, so the key limit of
        // 40 does not apply here.
        EXPECT_EQ(m.sim.Slope, cycle < 100 ? cycle : 4) << cycle;
    }
}

// ------------------------------------------------------------ road load

// The fixture's reference car: 150 N at rest, 200 N at 10 m/s, 400 N at
// 20 m/s, 800 N at 30 m/s.
Model RoadModel() {
    Model m;
    // The 60 m/s row lies beyond the worked speeds; lookups between rows are linear, as the 12.505
    // m/s case below shows.
    test::UseFakeCar(m)->roadLoad = {{{0, 150}, {10, 200}, {20, 400}, {30, 800}, {60, 3000}}};
    // With mass and drag area equal to the reference ones, the force is the table value plus the
    // slope term.
    m.cfg.RefMass = 1200;
    m.cfg.VehicleMass = 1200;
    m.cfg.RefAirDragArea = 0.5;
    m.cfg.AirDragArea = 0.5;
    m.sim.SpeedBlend = 1.0;
    return m;
}

TEST(RoadLoadStage, WorkedExamples) {
    struct Case {
        const char* what;
        double speed, target, blend;
        double vehicleMass, airDragArea, slope;
        double force;
    };
    // a = 0.5 x 0.638 x v x v is the reference car's air drag at v.
    const double a20 = 0.5 * 0.638 * 20 * 20;  // 127.6 N
    for (const Case& c : {
             // The lookup speed moves from Speed toward the mean of Speed and TargetSpeed by
             // SpeedBlend, and a target of 5 or less is ignored: speed 10, target 30 and blend 0.5
             // give 15 m/s and 300 N.
             Case{"the reference car", 20, 0, 1, 1200, 0.5, 0, 400},
             Case{"target 5 is no target", 20, 5, 1, 1200, 0.5, 0, 400},
             Case{"mean of speed and target", 10, 30, 1, 1200, 0.5, 0, 400},
             Case{"target just above 5", 20, 5.01, 1, 1200, 0.5, 0, 200 + 200 * 0.2505},
             Case{"blend", 10, 30, 0.5, 1200, 0.5, 0, 200 + 200 * 0.5},
             Case{"twice the drag area", 20, 0, 1, 1200, 1.0, 0, 400 + a20},
             Case{"twice the mass", 20, 0, 1, 2400, 0.5, 0, a20 + 2 * (400 - a20)},
             Case{"ten per cent uphill", 20, 0, 1, 1200, 0.5, 10, 400 + 1200 * 9.81 * 10 / 100.0},
             Case{"downhill", 20, 0, 1, 1200, 0.5, -5, 400 - 1200 * 9.81 * 5 / 100.0},
         }) {
        Model m = RoadModel();
        m.sim.Speed = c.speed;
        m.sim.TargetSpeed = c.target;
        m.sim.SpeedBlend = c.blend;
        m.cfg.VehicleMass = c.vehicleMass;
        m.cfg.AirDragArea = c.airDragArea;
        m.sim.Slope = c.slope;
        RoadLoadStage(m);
        EXPECT_NEAR(m.sim.ResistanceForce, c.force, 1e-9) << c.what;
    }
}

TEST(RoadLoadStage, SlopeForceOfATonneOnTenPercent) {
    Model m = RoadModel();
    m.cfg.VehicleMass = 1000;
    m.sim.Speed = 20;
    RoadLoadStage(m);
    // The mass change also alters the level force, so only the difference of the two runs is
    // checked: 1000 x 9.81 x 10 / 100.
    const double level = m.sim.ResistanceForce;
    m.sim.Slope = 10;
    RoadLoadStage(m);
    EXPECT_NEAR(m.sim.ResistanceForce - level, 981, 1e-9);
}

TEST(RoadLoadStage, ZeroReferenceValuesDropTheirTerm) {
    std::vector<std::string> notices;
    Model m = RoadModel();
    m.svc.Notice = [&](const std::string& t) { notices.push_back(t); };
    m.sim.Speed = 20;
    // A RefMass of 0 drops the mass-scaled rest instead of dividing by it, leaving the air part of
    // 127.6 N.
    m.cfg.RefMass = 0;
    RoadLoadStage(m);
    EXPECT_NEAR(m.sim.ResistanceForce, 0.5 * 0.638 * 20 * 20, 1e-9);  // the air part only
    m.cfg.RefAirDragArea = 0;                                         // then a is 0 as well
    RoadLoadStage(m);
    EXPECT_EQ(m.sim.ResistanceForce, 0);
    ASSERT_EQ(notices.size(), 1u);  // once a run
    EXPECT_NE(notices[0].find("RefMass"), std::string::npos);
}

// ------------------------------------------------------------ dynamics

Model MovingCar() {
    Model m;
    SimState& s = m.sim;
    m.cfg.VehicleMass = 1000;
    m.cfg.MaxEngineRpm = 6000;
    s.Speed = 20;
    s.TargetSpeed = 20;
    s.DriveMode = DriveMode::Cycle;
    // RatioInGear acts as engine rpm per m/s: 100 x 20 m/s matches the 2000 rpm set below.
    s.RatioInGear = 100;
    s.EngineRpm = 2000;
    s.GearStageRpm = 2000;
    s.EngineTorque = 50;
    s.WheelPower = 10000;
    s.ResistanceForce = 300;
    s.BrakeForce = 0;
    s.Dt = 0.04;
    return m;
}

TEST(DynamicsStage, TractionIsWheelPowerOverSpeed) {
    Model m = MovingCar();
    DynamicsStage(m);
    const SimState& s = m.sim;
    // PrevSpeed holds the speed from before the integration, which the distance stage averages
    // with the new one.
    EXPECT_EQ(s.PrevSpeed, 20);
    // DriveTorque is WheelPower over the angular speed of DriveRpm with pi taken as 3.14: 10000 /
    // 209.33 is about 47.8 Nm.
    EXPECT_DOUBLE_EQ(s.DriveTorque, 10000 / (2 * 2000 * 3.14 / 60));
    // 10000 W at 20 m/s is 500 N; (500 - 300) / 1000 x 0.04 = 0.008 m/s.
    EXPECT_NEAR(s.Speed, 20.008, 1e-12);
    // Engine speed follows the new vehicle speed through the ratio, 100 x 20.008 = 2000.8 rpm,
    // while DriveRpm keeps 2000.
    EXPECT_DOUBLE_EQ(s.EngineRpm, 100 * s.Speed);
    EXPECT_EQ(s.DriveRpm, 2000);
}

TEST(DynamicsStage, RunningEnginePushesWithAtLeastSixNm) {
    struct Case {
        double wheelPower, engineTorque, driveTorque;
    };
    // DriveTorque is raised to 6 Nm only while EngineTorque is above 8; at exactly 8 the 0 from no
    // wheel power stands, and even a negative WheelPower gives 6 at 20 Nm.
    for (const Case c : {Case{0, 20, 6}, Case{0, 8, 0}, Case{-5000, 20, 6}, Case{0, 8.01, 6}}) {
        Model m = MovingCar();
        m.sim.WheelPower = c.wheelPower;
        m.sim.EngineTorque = c.engineTorque;
        DynamicsStage(m);
        EXPECT_EQ(m.sim.DriveTorque, c.driveTorque) << c.wheelPower << " " << c.engineTorque;
    }
}

TEST(DynamicsStage, CruiseModesCapTheSpeedAtTwelveTenthsOfTheTarget) {
    struct Case {
        char driveMode;
        double speed;
    };
    // The integration gives 13 m/s (3000 N downhill for one second).
    for (const Case c :
         {Case{' ', 12}, Case{'<', 12}, Case{'>', 12}, Case{'i', 12}, Case{'I', 13}, Case{'J', 13},
          Case{'M', 13}, Case{'P', 13}, Case{'W', 13}, Case{'Y', 13}}) {
        Model m = MovingCar();
        m.sim.Speed = 10;
        m.sim.TargetSpeed = 10;
        m.sim.WheelPower = 0;
        m.sim.EngineTorque = 0;
        m.sim.ResistanceForce = -3000;
        m.sim.Dt = 1;
        // The mode is built from the letter itself; lowercase 'i' is capped and uppercase 'I' is
        // not, and capped modes stop at 1.2 x 10 = 12 m/s.
        m.sim.DriveMode = DriveMode{c.driveMode};
        DynamicsStage(m);
        EXPECT_NEAR(m.sim.Speed, c.speed, 1e-12) << "mode '" << c.driveMode << "'";
    }
}

TEST(DynamicsStage, NeverBelowCreepSpeed) {
    // 'I' has no target cap and ' ' has one that would give 0; both end at 0.001 m/s, so the floor
    // wins over the cap.
    for (const char mode : {'I', ' '}) {
        Model m = MovingCar();
        m.sim.Speed = 0.5;
        m.sim.TargetSpeed = 0;  // the cap would give 0
        m.sim.BrakeForce = 80000;
        m.sim.DriveMode = DriveMode{mode};
        DynamicsStage(m);
        EXPECT_EQ(m.sim.Speed, 0.001);
        EXPECT_DOUBLE_EQ(m.sim.EngineRpm, 0.1);  // no idle floor here
    }
}

TEST(DynamicsStage, EngineSpeedLimitsTheVehicleSpeed) {
    Model m = MovingCar();
    // KeyThrottle is not target-capped, otherwise 1.2 x 20 = 24 m/s would end the step.
    m.sim.DriveMode = DriveMode::KeyThrottle;
    m.sim.ResistanceForce = -1600000;  // 64 m/s more in one step
    DynamicsStage(m);
    // The limit is MaxEngineRpm / RatioInGear = 6000 / 100 = 60 m/s, reached from 20 + 64 = 84
    // m/s.
    EXPECT_EQ(m.sim.Speed, 60);
    EXPECT_EQ(m.sim.EngineRpm, 6000);
}

TEST(DynamicsStage, ZeroMassOrRatioKeepTheStateFinite) {
    std::vector<std::string> notices;
    Model m = MovingCar();
    m.svc.Notice = [&](const std::string& t) { notices.push_back(t); };
    m.cfg.VehicleMass = 0;
    // With no mass the acceleration quotient counts as 0, so Speed stays 20 despite the 200 N net
    // force.
    DynamicsStage(m);
    EXPECT_EQ(m.sim.Speed, 20);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Division med noll: VehicleMass är 0. Kvoten räknas som 0.");

    Model z = MovingCar();
    z.sim.EngineRpm = 0;  // a declutched step after a ratio of 0
    z.sim.RatioInGear = 0;
    z.sim.EngineTorque = 0;
    // In this declutched state the 10000 W of WheelPower gives no DriveTorque, so only the 300 N
    // resistance acts: 20 - 0.3 x 0.04 = 19.988 m/s.
    DynamicsStage(z);
    EXPECT_EQ(z.sim.DriveTorque, 0);
    EXPECT_NEAR(z.sim.Speed, 20 - 300 / 1000.0 * 0.04, 1e-12);
    EXPECT_EQ(z.sim.EngineRpm, 0);
}

TEST(DynamicsStage, DriveRpmAtLeastTen) {
    Model m = MovingCar();
    m.sim.GearStageRpm = 5;
    DynamicsStage(m);
    EXPECT_EQ(m.sim.DriveRpm, 10);
}

// ------------------------------------------------------------ distance

TEST(DistanceStage, TrapezoidRule) {
    struct Case {
        double prev, speed, dt, slope;
        double distance, height;
    };
    // Distance is the mean of PrevSpeed and Speed times Dt, added to both distances; height gain
    // is that distance times Slope / 100: (10 + 12) / 2 x 1 = 11 m and 11 x 10 / 100 = 1.1 m.
    for (const Case c : {Case{0.001, 0.001, 0.04, 0, 0.00004, 0}, Case{10, 12, 1, 10, 11, 1.1},
                         Case{20, 20, 0.5, -4, 10, -0.4}}) {
        Model m;
        m.sim.PrevSpeed = c.prev;
        m.sim.Speed = c.speed;
        m.sim.Dt = c.dt;
        m.sim.Slope = c.slope;
        m.sim.MapDistance = 100;
        m.sim.TotalDistance = 5000;
        m.sim.Altitude = 2;
        DistanceStage(m);
        EXPECT_NEAR(m.sim.MapDistance, 100 + c.distance, 1e-12);
        EXPECT_NEAR(m.sim.TotalDistance, 5000 + c.distance, 1e-12);
        EXPECT_NEAR(m.sim.Altitude, 2 + c.height, 1e-12);
    }
}

}  // namespace
}  // namespace kravelo
