// The gear table and the transmission stage: gear choice, engine
// speed, engine power and torque.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/errors.h"
#include "sim/step.h"
#include "tests/support/fake_car.h"

namespace kravelo {
namespace {

using test::UseFakeCar;

// A car in automatic mode between steps of a run, with a gear table of
// five gears already in place (shift speeds as in the worked examples:
// gear 2 goes up above 8 m/s and down below 3 m/s).
Model RunningCar() {
    Model m;
    SimState& s = m.sim;
    m.cfg.MaxEngineRpm = 7000;
    m.cfg.AuxPower = 600;
    // The gear table must not be read again.
    test::UseFakeCar(m)->fail = [] { throw IoError("no-such-gear-table", "not to be read"); };
    s.StepCount = 5;
    s.GearTableLoaded = true;
    s.NominalVoltage = 120.0;
    s.GearMode = 20;
    s.Gear = 2;
    s.KeyCommand = '.';
    s.Speed = 5;
    const double table[10][5] = {{6, 1, 95, 130, 98},  {8, 3, 95, 80, 98},   {14, 6, 96, 55, 98},
                                 {20, 11, 96, 40, 98}, {30, 16, 97, 32, 98}, {40, 25, 97, 28, 98},
                                 {50, 30, 97, 25, 98}, {60, 40, 97, 22, 98}, {70, 50, 97, 20, 98},
                                 {80, 60, 97, 18, 98}};
    for (int g = 1; g <= 10; ++g) {
        s.UpshiftSpeed[g] = table[g - 1][0];
        s.DownshiftSpeed[g] = table[g - 1][1];
        s.GearEfficiencyA[g] = table[g - 1][2];
        s.GearRatio[g] = table[g - 1][3];
        s.GearEfficiencyB[g] = table[g - 1][4];
    }
    return m;
}

// ------------------------------------------------------------ gear table

// The fixture's five gears; gears 6 to 10 are 0.
GearTable FiveGears() {
    GearTable t{};
    t[0] = {6, 0, 95, 130, 98};
    t[1] = {8, 3, 95, 80, 98};
    t[2] = {14, 6, 96, 55, 98};
    t[3] = {20, 11, 96, 40, 98};
    t[4] = {1000, 16, 97, 32, 98};
    return t;
}

TEST(GearTable, RowsGoIntoTheFiveGearColumns) {
    Model m;
    UseFakeCar(m)->gears = FiveGears();
    ReadGearTable(m);
    const SimState& s = m.sim;
    EXPECT_EQ(s.UpshiftSpeed[1], 6);
    EXPECT_EQ(s.GearRatio[1], 130);
    EXPECT_EQ(s.GearEfficiencyB[1], 98);
    EXPECT_EQ(s.DownshiftSpeed[2], 3);
    EXPECT_EQ(s.GearEfficiencyA[3], 96);
    EXPECT_EQ(s.GearRatio[3], 55);
    EXPECT_EQ(s.GearRatio[4], 40);
    EXPECT_EQ(s.UpshiftSpeed[5], 1000);
    EXPECT_EQ(s.GearEfficiencyB[5], 98);
    for (int g = 6; g <= 10; ++g) {
        EXPECT_EQ(s.UpshiftSpeed[g], 0);
        EXPECT_EQ(s.GearRatio[g], 0);
        EXPECT_EQ(s.GearEfficiencyB[g], 0);
    }
    EXPECT_TRUE(s.GearTableLoaded);
}

TEST(GearTable, AFailedReadLeavesNoTable) {
    Model m;
    UseFakeCar(m)->fail = [] { throw IoError("VX.TAB", "ogiltigt tal \"fem\""); };
    EXPECT_THROW(ReadGearTable(m), IoError);
    EXPECT_FALSE(m.sim.GearTableLoaded);
}

// The table is read in step 1 of a run, and at the first transmission stage
// that runs when no table has been read yet (a declutched first step).
TEST(GearTable, ReadAtStepOneOrWhenNoneLoaded) {
    struct Case {
        int stepCount;
        bool loaded;
        bool reads;
    };
    for (const Case c : {Case{1, true, true}, Case{1, false, true}, Case{2, false, true},
                         Case{7, false, true}, Case{2, true, false}}) {
        Model m = RunningCar();
        auto car = UseFakeCar(m);
        car->gears = FiveGears();
        m.sim.StepCount = c.stepCount;
        m.sim.GearTableLoaded = c.loaded;
        m.sim.Gear = 4;
        m.sim.Speed = 12;
        m.sim.GearRatio[6] = 999;
        TransmissionStage(m);
        SCOPED_TRACE(c.stepCount);
        EXPECT_EQ(car->gearReads, c.reads ? 1 : 0);
        if (c.reads) {
            EXPECT_TRUE(m.sim.GearTableLoaded);
            EXPECT_EQ(m.sim.GearRatio[6], 0);
            // Gear 1 after the read, then the automatic choice from there.
            EXPECT_EQ(m.sim.Gear, 2);
        } else {
            EXPECT_EQ(m.sim.GearRatio[6], 999);
            EXPECT_EQ(m.sim.Gear, 4);
        }
    }
}

// ------------------------------------------------------------ gear choice

struct AutoCase {
    uint8_t gear;
    double speed;
    uint8_t expected;
};

void PrintTo(const AutoCase& c, std::ostream* os) {
    *os << "gear " << int(c.gear) << " at " << c.speed << " m/s";
}

class AutomaticChoice : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutomaticChoice, OneChangeAtMost) {
    Model m = RunningCar();
    m.sim.Gear = GetParam().gear;
    m.sim.Speed = GetParam().speed;
    TransmissionStage(m);
    EXPECT_EQ(m.sim.Gear, GetParam().expected);
    EXPECT_EQ(m.sim.GearMode, 20);
    EXPECT_EQ(m.sim.RatioInGear, m.sim.GearRatio[GetParam().expected]);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutomaticChoice,
                         ::testing::Values(AutoCase{2, 8, 2}, AutoCase{2, 8.01, 3},
                                           AutoCase{2, 2.99, 1}, AutoCase{2, 3, 2},
                                           AutoCase{2, 50, 3},  // one gear per step
                                           AutoCase{10, 200, 10}, AutoCase{1, 0.5, 1},
                                           AutoCase{1, 6.5, 2}),
                         [](const ::testing::TestParamInfo<AutoCase>& info) {
                             // "Gear2At8p01": the gear and the speed with 'p' for the point.
                             std::string speed = ::testing::PrintToString(info.param.speed);
                             for (char& ch : speed)
                                 if (ch == '.') ch = 'p';
                             return "Gear" + std::to_string(info.param.gear) + "At" + speed;
                         });

// A gear of 0 (a run declutched from the start, or a snapshot of one) reads
// the first gear's row, but shifts from its own value: up to 1, never to 2,
// and not down. A gear above 10 reads the tenth gear's row and shifts down by
// one from its value.
TEST(AutomaticChoice, GearOutsideOneToTenShiftsFromItsValue) {
    struct Case {
        uint8_t gear;
        double speed;
        uint8_t expected;
        int row;  // the gear row that gives the ratio
    };
    for (const Case c : {Case{0, 6.5, 1, 1}, Case{0, 0.5, 0, 1}, Case{0, 3, 0, 1},
                         Case{200, 200, 200, 10}, Case{12, 0.5, 11, 10}}) {
        Model m = RunningCar();
        m.sim.Gear = c.gear;
        m.sim.Speed = c.speed;
        TransmissionStage(m);
        SCOPED_TRACE(::testing::Message() << "gear " << int(c.gear) << " at " << c.speed);
        EXPECT_EQ(m.sim.Gear, c.expected);
        EXPECT_EQ(m.sim.RatioInGear, m.sim.GearRatio[c.row]);
    }
}

TEST(AutomaticChoice, DownshiftWinsWhenBothHold) {
    Model m = RunningCar();
    m.sim.Gear = 5;
    m.sim.UpshiftSpeed[5] = 10;
    m.sim.DownshiftSpeed[5] = 20;
    m.sim.Speed = 15;
    TransmissionStage(m);
    EXPECT_EQ(m.sim.Gear, 4);
}

// Sequences of commands, one step each, with what the gear, the mode and the
// command are after each step.
struct Press {
    char key;
    uint8_t gear;
    int gearMode;
    char keyAfter;
};

void RunSequence(Model& m, const std::vector<Press>& presses) {
    int step = 0;
    for (const Press& p : presses) {
        m.sim.KeyCommand = p.key;
        TransmissionStage(m);
        SCOPED_TRACE(::testing::Message() << "step " << ++step << " key " << p.key);
        EXPECT_EQ(m.sim.Gear, p.gear);
        EXPECT_EQ(m.sim.GearMode, p.gearMode);
        EXPECT_EQ(m.sim.KeyCommand, p.keyAfter);
        EXPECT_EQ(m.sim.RatioInGear, m.sim.GearRatio[p.gear]);
    }
}

TEST(ManualMode, UpDownHoldAndBackToAutomatic) {
    Model m = RunningCar();
    m.sim.Gear = 4;
    m.sim.Speed = 15;  // within gear 4's shift speeds
    RunSequence(m, {
                       {'G', 5, 2, 'G'},  // one up, mode 2
                       {'.', 5, 0, '.'},  // settles at mode 0, gear kept
                       {'.', 5, 0, '.'},
                       {'G', 6, 2, 'G'},
                       {'G', 7, 2, 'G'},  // a second "G" in a row shifts again
                       {'g', 6, 1, 'g'},
                       {'.', 6, 0, '.'},
                       // "a" returns to automatic, and the automatic choice
                       // acts in the same step: 15 m/s is below gear 6's
                       // downshift speed.
                       {'a', 5, 20, '.'},
                       {'.', 4, 20, '.'},
                       {'A', 4, 20, '.'},
                   });
}

TEST(ManualMode, GearStaysWithinOneToTen) {
    Model m = RunningCar();
    m.sim.Gear = 1;
    m.sim.Speed = 0.5;
    RunSequence(m, {{'g', 1, 1, 'g'}, {'g', 1, 1, 'g'}, {'.', 1, 0, '.'}});
    m.sim.Gear = 10;
    m.sim.Speed = 60;
    RunSequence(m, {{'G', 10, 2, 'G'}});
}

TEST(ManualMode, KeepsTheGearWhateverTheSpeed) {
    Model m = RunningCar();
    m.sim.GearMode = 0;
    m.sim.Gear = 5;
    m.sim.Speed = 0.5;
    RunSequence(m, {{'.', 5, 0, '.'}, {'x', 5, 0, 'x'}});
}

// A cycle gear code leaves GearMode 10 and a gear of 11 to 18: the stage
// clamps it to 10 before it indexes the table.
TEST(ManualMode, CycleGearCodeAboveTenCountsAsTen) {
    Model m = RunningCar();
    m.sim.GearMode = 10;
    m.sim.Gear = 13;
    m.sim.Speed = 20;
    TransmissionStage(m);
    EXPECT_EQ(m.sim.Gear, 10);
    EXPECT_EQ(m.sim.GearMode, 0);
    EXPECT_EQ(m.sim.RatioInGear, 18);
}

// A gear out of range that no shift handling clamps (as a snapshot can leave
// it) indexes the table as gear 1 or 10.
TEST(ManualMode, OutOfRangeGearIndexesAsNearestGear) {
    struct Case {
        uint8_t gear;
        int gearMode;
        double speed;
        double ratio;
    };
    for (const Case c : {Case{0, 0, 20, 130}, Case{0, 20, 4, 130}, Case{200, 0, 20, 18}}) {
        Model m = RunningCar();
        m.sim.Gear = c.gear;
        m.sim.GearMode = c.gearMode;
        m.sim.Speed = c.speed;
        TransmissionStage(m);
        SCOPED_TRACE(int(c.gear));
        EXPECT_EQ(m.sim.RatioInGear, c.ratio);
        EXPECT_EQ(m.sim.EngineRpm, c.ratio * c.speed);
    }
}

// ---------------------------------------------------- engine speed and power

TEST(EngineSpeed, IdleAndMaximum) {
    struct Case {
        uint8_t gear;
        double speed;
        double ratio;
        double maxRpm;
        double rpm;
    };
    for (const Case c : {Case{1, 0.001, 130, 7000, 300},  // idle
                         Case{3, 60, 150, 7000, 7000},    // limited to the maximum
                         Case{3, 20, 150, 7000, 3000},
                         Case{3, 20, 150, 250, 300}}) {  // idle wins over the maximum
        Model m = RunningCar();
        m.sim.GearMode = 0;
        m.sim.Gear = c.gear;
        m.sim.GearRatio[c.gear] = c.ratio;
        m.sim.Speed = c.speed;
        m.cfg.MaxEngineRpm = c.maxRpm;
        TransmissionStage(m);
        EXPECT_EQ(m.sim.EngineRpm, c.rpm);
        EXPECT_EQ(m.sim.GearStageRpm, c.rpm);
        EXPECT_EQ(m.sim.GearStageRan, '+');
    }
}

TEST(EnginePower, FromWheelPowerThroughTheDriveLine) {
    Model m = RunningCar();
    SimState& s = m.sim;
    s.GearMode = 0;
    s.Gear = 3;
    s.Speed = 20;  // 1100 rpm in gear 3
    s.WheelPower = 18432;
    s.GearEfficiencyA[3] = 96;
    s.GearEfficiencyB[3] = 80;
    TransmissionStage(m);
    // 18432 x 10000 / (80 x 96) + 600 = 24000 + 600.
    EXPECT_EQ(s.EnginePower, 24600);
    EXPECT_DOUBLE_EQ(s.EngineTorque, 24600 / (2 * 1100 * 3.14 / 60));
    EXPECT_EQ(s.EngineCurrent, 205);
}

TEST(EnginePower, EfficienciesBelowOneAreRaisedInTheTable) {
    Model m = RunningCar();
    SimState& s = m.sim;
    s.GearMode = 0;
    s.Gear = 3;
    s.Speed = 20;
    s.WheelPower = 0.005;
    s.GearEfficiencyA[3] = 0;
    s.GearEfficiencyB[3] = 0.5;
    s.GearEfficiencyA[4] = 0;  // not the gear in use: stays
    TransmissionStage(m);
    EXPECT_EQ(s.GearEfficiencyA[3], 1);
    EXPECT_EQ(s.GearEfficiencyB[3], 1);
    EXPECT_EQ(s.GearEfficiencyA[4], 0);
    EXPECT_EQ(s.EnginePower, 600 + 0.005 * 10000 / (1.0 * 1.0));
}

TEST(EnginePower, NeverBelowTheAuxiliaries) {
    Model m = RunningCar();
    m.sim.WheelPower = -50000;  // engine braking
    TransmissionStage(m);
    EXPECT_EQ(m.sim.EnginePower, 600);
    EXPECT_EQ(m.sim.EngineCurrent, 5);
}

TEST(EnginePower, ZeroNominalVoltageGivesZeroCurrentAndOneNotice) {
    Model m = RunningCar();
    std::vector<std::string> notices;
    m.svc.Notice = [&](const std::string& t) { notices.push_back(t); };
    m.sim.NominalVoltage = 0;  // as a snapshot may leave it before the step resets it
    TransmissionStage(m);
    TransmissionStage(m);
    EXPECT_EQ(m.sim.EngineCurrent, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("NominalVoltage"), std::string::npos);
}

}  // namespace
}  // namespace kravelo
