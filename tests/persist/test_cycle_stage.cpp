// The drive cycle stage: the row in effect, the mode codes and their actions,
// the gear and mark codes, the first commands, steering and road curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "persist/files.h"
#include "sim/step.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

// The values a fresh program gives what the cycle stage reads, set by hand.
Model FreshModel() {
    // Every field the stage reads gets a value here, so each test changes only what it checks. The
    // time cycle is the default. The end time and end distance are set high enough that no test
    // ends the run by reaching them.
    Model m;
    m.svc.Cycle = MakeFileCycle();
    SimState& s = m.sim;
    s.RunState = RunState::Running;
    s.StepCount = 5;
    s.KeyCommand = '.';  // no command (a blank would give the engine to the cycle)
    s.DriveMode = DriveMode::Cycle;
    s.SlopeMode = SlopeMode::Cycle;
    s.TimeMode = TimeMode::Cycle;
    s.GearStageRan = '0';
    s.CycleType = CycleType::Time;
    s.RowDt = 1.0;
    s.NextRowStart = 0.01;
    s.CycleDt = 1.0;
    s.HeadingError = 1;
    s.CruiseSteps = 1;
    s.BrakeSteps = 1;
    s.NominalVoltage = 120.0;
    s.GearMode = 20;
    s.Gear = 1;
    s.Dt = 0.04;
    m.cyc.CycleRowAhead = {0, 1.0, 0, 0, 0, 0};
    m.cfg.EndTime = 1e6;
    m.cfg.EndDistance = 1e6;
    m.cfg.RoadCurvesOn = 'N';
    return m;
}

// Puts a row in effect without a cycle file: the cycle position stays below
// NextRowStart, so the stage reads no row and takes these values.
void SetRow(Model& m, double start, double speed, double slope, double mode, double dt,
            double curve = 0) {
    // The row values go straight into the SimState fields that hold the row in effect. A test can
    // therefore call SetRow again between two CycleStage calls to start a new row without writing
    // a cycle file.
    SimState& s = m.sim;
    s.RowStart = start;
    s.RowSpeed = speed;
    s.RowSlope = slope;
    s.RowMode = mode;
    s.RowDt = dt;
    s.RowCurve = curve;
    s.NextRowStart = 1e9;
}

int GearOf(const Model& m) {
    return m.sim.Gear;
}

// ------------------------------------------------------------ hand rows

TEST(CycleStage, TakesOverTheRowInEffect) {
    // GearStageRan '+' selects the alternative current limit (700) and '0' selects the ordinary
    // one (500). The emission totals are copied into their Prev fields on every call.
    Model m = FreshModel();
    m.sim.CoTotal = 1.5;
    m.sim.NoxTotal = 2.5;
    m.sim.HcTotal = 3.5;
    m.sim.GearStageRan = '+';
    m.cfg.MaxDemandCurrent = 500;
    m.cfg.AltMaxDemandCurrent = 700;
    SetRow(m, 40, 13.9, 2, 0, 0.5);
    CycleStage(m);
    const SimState& s = m.sim;
    EXPECT_EQ(s.CycleSpeedDemand, 13.9);
    EXPECT_EQ(s.CycleSlope, 2);
    EXPECT_EQ(s.CycleDt, 0.5);
    EXPECT_EQ(s.ModeCode, 0);
    EXPECT_EQ(s.CycleRowStartShown, 40);
    EXPECT_EQ(s.CycleRowSpeedShown, 13.9);
    EXPECT_EQ(s.CoTotalPrev, 1.5);
    EXPECT_EQ(s.NoxTotalPrev, 2.5);
    EXPECT_EQ(s.HcTotalPrev, 3.5);
    EXPECT_EQ(s.MaxDemandCurrentInUse, 700);

    // The row is still in effect, so this second call changes only the current limit and reads no
    // new row.
    m.sim.GearStageRan = '0';
    CycleStage(m);
    EXPECT_EQ(m.sim.MaxDemandCurrentInUse, 500);
}

// Only the speed demand depends on the drive mode. The shown row speed takes the row's 20 in every
// case, whether or not the demand keeps its earlier 7.
TEST(CycleStage, DriveModesThatKeepTheSpeedDemand) {
    struct Case {
        char cycleType, driveMode;
        bool kept;
    };
    // Both cycle types keep the demand in the cruise and key modes.
    const Case cases[] = {
        {'K', ' ', false}, {'K', 'M', false}, {'K', 'J', false}, {'K', 'W', false},
        {'K', '<', true},  {'K', '>', true},  {'K', 'I', true},  {'K', 'P', true},
        {'T', ' ', false}, {'T', 'M', false}, {'T', 'J', false}, {'T', 'i', false},
        {'T', '<', true},  {'T', '>', true},  {'T', 'I', true},  {'T', 'P', true},
    };
    // Each case starts from a fresh model, so a mode left over from one case cannot affect the
    // next.
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.CycleType = CycleType{c.cycleType};
        m.sim.DriveMode = DriveMode{c.driveMode};
        m.sim.CycleSpeedDemand = 7;
        SetRow(m, 100, 20, 0, 0, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.CycleSpeedDemand, c.kept ? 7 : 20)
            << c.cycleType << " mode '" << c.driveMode << "'";
        EXPECT_EQ(m.sim.CycleRowSpeedShown, 20) << c.cycleType << c.driveMode;
    }
}

// 'L' or 'l' keeps the slope on both cycle types. Keeping the time increment differs by cycle
// type: a time cycle keeps it for 'R' or 'D', a distance cycle only for 'D'. Lowercase 'r' keeps
// nothing.
TEST(CycleStage, SlopeAndTimeModesThatKeepTheirValues) {
    struct Case {
        char cycleType, slopeMode, timeMode;
        bool slopeKept, dtKept;
    };
    const Case cases[] = {
        {'T', ' ', ' ', false, false}, {'T', 'L', ' ', true, false}, {'T', 'l', ' ', true, false},
        {'T', ' ', 'R', false, true},  {'T', ' ', 'D', false, true}, {'K', ' ', 'R', false, false},
        {'K', ' ', 'D', false, true},  {'K', 'L', ' ', true, false}, {'T', ' ', 'r', false, false},
    };
    // Each case seeds -3 and 0.04 so that a kept value cannot be mistaken for the row's 6 and
    // 0.25.
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.CycleType = CycleType{c.cycleType};
        m.sim.SlopeMode = SlopeMode{c.slopeMode};
        m.sim.TimeMode = TimeMode{c.timeMode};
        m.sim.CycleSlope = -3;
        m.sim.CycleDt = 0.04;
        SetRow(m, 100, 20, 6, 0, 0.25);
        CycleStage(m);
        EXPECT_EQ(m.sim.CycleSlope, c.slopeKept ? -3 : 6)
            << c.cycleType << c.slopeMode << c.timeMode;
        EXPECT_EQ(m.sim.CycleDt, c.dtKept ? 0.04 : 0.25)
            << c.cycleType << c.slopeMode << c.timeMode;
    }
}

// As the cases show, the group is the code over 100 rounded half to even, so 1050 gives 10 and
// 1150 gives 12. Group 10 writes CycleMarksA, 11 writes CycleMarksB and 12 writes RoadsideMarks. A
// 1xxx code sets a 0 entry to 1 and leaves a nonzero one as it is. A 2xxx code clears the entry.
// 9xxx codes write RoadsideMarks[0].
TEST(CycleStage, MarkCodes) {
    struct Case {
        double mode;
        int table;  // 0 CycleMarksA, 1 CycleMarksB, 2 RoadsideMarks
        int entry;
        int32_t before, after;
    };
    const Case cases[] = {
        {1005, 0, 5, 0, 1},   {1005, 0, 5, 2, 2},  {1050, 0, 50, 0, 1},  // 10.5 is group 10
        {2005, 0, 5, 1, 0},   {1105, 1, 5, 0, 1},  {2105, 1, 5, 1, 0},
        {1150, 2, 50, 0, 1},  // 11.5 is group 12
        {1150, 1, 50, 0, 0},  {1205, 2, 5, 0, 1},  {1205, 2, 5, 3, 3},
        {2205, 2, 5, 3, 0},   {1260, 2, 60, 0, 0},  // group 13: nothing
        {1260, 0, 60, 0, 0},  {9007, 2, 0, 0, 7},  {9100, 2, 0, 7, 0},
        {5505, 2, 5, 0, 0},   {1099, 1, 99, 0, 1}, {1049, 0, 49, 0, 1},
        {1000.4, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Model m = FreshModel();
        // The reference points at the very array the stage writes, so the check reads the result
        // directly.
        auto& table = c.table == 0   ? m.sim.CycleMarksA
                      : c.table == 1 ? m.sim.CycleMarksB
                                     : m.sim.RoadsideMarks;
        table[c.entry] = c.before;
        SetRow(m, 0, 10, 0, c.mode, 1);
        CycleStage(m);
        EXPECT_EQ(table[c.entry], c.after) << c.mode;
    }
}

// Code 9007 writes 7 into RoadsideMarks[0] again on each call while its row is in effect, so
// clearing the entry between steps is undone.
TEST(CycleStage, PictureMarkHoldsInEveryStepOfItsRow) {
    Model m = FreshModel();
    SetRow(m, 0, 10, 0, 9007, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.RoadsideMarks[0], 7);
    m.sim.RoadsideMarks[0] = 0;
    CycleStage(m);
    EXPECT_EQ(m.sim.RoadsideMarks[0], 7);
}

// Gear code 104 sets GearMode to 10 and the gear to 4. A later mark row (1205) does not replace
// ModeCode, so the earlier gear code stays in effect and pulls the shifted gear back to 4.
TEST(CycleStage, MarkRowKeepsTheGearCodeOfTheRowBefore) {
    Model m = FreshModel();
    SetRow(m, 0, 10, 0, 104, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.ModeCode, 104);
    EXPECT_EQ(GearOf(m), 4);

    SetRow(m, 50, 10, 0, 1205, 1);
    m.sim.Gear = 2;  // as if the driver had shifted
    CycleStage(m);
    EXPECT_EQ(m.sim.ModeCode, 104);
    EXPECT_EQ(m.sim.RoadsideMarks[5], 1);
    EXPECT_EQ(m.sim.GearMode, 10);
    EXPECT_EQ(GearOf(m), 4);
}

// Codes 101 to 118 set GearMode to 10 and the gear to the code minus 100. Code 119 does nothing.
// Drive modes '<', '>', 'I', 'J', 'P' and 'W' block the gear code, while ' ', 'M' and 'Y' let it
// act. 104.4 acts like 104.
TEST(CycleStage, GearCodesActInEveryStepUnlessTheDriverControls) {
    struct Case {
        double mode;
        char driveMode;
        int32_t gearMode;
        int gear;
    };
    // Start: GearMode 20, gear 1.
    const Case cases[] = {
        {101, ' ', 10, 1},  {104, ' ', 10, 4}, {110, ' ', 10, 10},  {111, ' ', 10, 11},
        {118, ' ', 10, 18}, {119, ' ', 20, 1}, {104, 'M', 10, 4},   {104, 'Y', 10, 4},
        {104, '<', 20, 1},  {104, '>', 20, 1}, {104, 'I', 20, 1},   {104, 'J', 20, 1},
        {104, 'P', 20, 1},  {104, 'W', 20, 1}, {104.4, ' ', 10, 4},
    };
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.DriveMode = DriveMode{c.driveMode};
        SetRow(m, 0, 10, 0, c.mode, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.GearMode, c.gearMode) << c.mode << " '" << c.driveMode << "'";
        EXPECT_EQ(GearOf(m), c.gear) << c.mode << " '" << c.driveMode << "'";
    }

    // Automatic shifting, again in every step of the row.
    Model m = FreshModel();
    // Code 120 sets GearMode to 20 and leaves the gear at 3. The second call shows that it does so
    // again within the same row.
    m.sim.GearMode = 10;
    m.sim.Gear = 3;
    SetRow(m, 0, 10, 0, 120, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.GearMode, 20);
    EXPECT_EQ(GearOf(m), 3);
    m.sim.GearMode = 10;
    CycleStage(m);
    EXPECT_EQ(m.sim.GearMode, 20);

    // A gear row forces its gear again after the driver shifted.
    SetRow(m, 0, 10, 0, 103, 1);
    CycleStage(m);
    // The stage runs again in the same row with code 103, so gear 5 goes back to 3.
    m.sim.Gear = 5;
    CycleStage(m);
    EXPECT_EQ(GearOf(m), 3);
}

// Code 30 turns 'J' or 'W' into ' '. Code 31 sets 'J' and code 32 sets 'W' when starting from ' ',
// 'J' or 'W'. Any other drive mode is left alone by all three codes.
TEST(CycleStage, DriveModeCodes) {
    struct Case {
        double mode;
        char before, after;
    };
    const Case cases[] = {
        {30, 'J', ' '}, {30, 'W', ' '}, {30, 'I', 'I'}, {30, 'M', 'M'},
        {31, ' ', 'J'}, {31, 'W', 'J'}, {31, 'P', 'P'}, {31, '>', '>'},
        {32, ' ', 'W'}, {32, 'J', 'W'}, {32, 'M', 'M'}, {32, '<', '<'},
    };
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.DriveMode = DriveMode{c.before};
        SetRow(m, 0, 10, 0, c.mode, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.DriveMode, DriveMode{c.after}) << c.mode << " from '" << c.before << "'";
    }
}

TEST(CycleStage, ResponseCodesOfTheCruiseControl) {
    struct Case {
        double mode;
        int32_t cruiseSteps, brakeSteps;
    };
    // Start: 9 and 9, so that an untouched value shows.
    const Case cases[] = {
        {34, 9, 9}, {35, 1, 9}, {38, 1, 9}, {41, 1, 9}, {43, 3, 9}, {45, 5, 9},
        {46, 9, 1}, {47, 9, 1}, {51, 9, 1}, {53, 9, 3}, {54, 9, 4}, {55, 9, 9},
    };
    // Codes 35 to 45 write only CruiseSteps, and codes 46 to 54 write only BrakeSteps. Codes 34
    // and 55 touch neither. Resetting both to 9 makes an untouched value visible.
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.CruiseSteps = 9;
        m.sim.BrakeSteps = 9;
        SetRow(m, 0, 10, 0, c.mode, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.CruiseSteps, c.cruiseSteps) << c.mode;
        EXPECT_EQ(m.sim.BrakeSteps, c.brakeSteps) << c.mode;
    }
}

// The first call that sees code 43 sets CruiseSteps, saves TargetSpeed into SavedTargetSpeed and
// records 43 in PrevModeCode.
TEST(CycleStage, ModeActionsRunOnceWhenTheCodeTakesEffect) {
    Model m = FreshModel();
    m.sim.TargetSpeed = 7;
    SetRow(m, 0, 10, 0, 43, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.CruiseSteps, 3);
    EXPECT_EQ(m.sim.SavedTargetSpeed, 7);
    EXPECT_EQ(m.sim.PrevModeCode, 43);

    // The code is unchanged from the previous call, so neither CruiseSteps nor SavedTargetSpeed is
    // written again.
    m.sim.CruiseSteps = 1;
    m.sim.TargetSpeed = 9;
    CycleStage(m);
    EXPECT_EQ(m.sim.CruiseSteps, 1);
    EXPECT_EQ(m.sim.SavedTargetSpeed, 7);

    // A new code: its action, and TargetSpeed saved again.
    SetRow(m, 50, 10, 0, 60, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.SpecialFlag, 's');
    EXPECT_EQ(m.sim.SavedTargetSpeed, 9);
    m.sim.SpecialFlag = 0;
    CycleStage(m);
    EXPECT_EQ(m.sim.SpecialFlag, 0);

    // The code that a mark row leaves in effect does not act again either.
    SetRow(m, 60, 10, 0, 31, 1);
    // Code 31 sets DriveMode to CycleThrottle. After DriveMode is reset, the mark row 1005 leaves
    // ModeCode at 31, and 31 does not fire a second time.
    CycleStage(m);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::CycleThrottle);
    m.sim.DriveMode = DriveMode::Cycle;
    SetRow(m, 70, 10, 0, 1005, 1);
    CycleStage(m);
    EXPECT_EQ(m.sim.ModeCode, 31);
    EXPECT_EQ(m.sim.DriveMode, DriveMode::Cycle);
}

// Only lowercase 's' sets SpecialFlag; uppercase 'S' leaves it at 0.
TEST(CycleStage, SpecialFlagFromTheCommand) {
    Model m = FreshModel();
    SetRow(m, 0, 10, 0, 0, 1);
    m.sim.KeyCommand = 'S';
    CycleStage(m);
    EXPECT_EQ(m.sim.SpecialFlag, 0);
    m.sim.KeyCommand = 's';
    CycleStage(m);
    EXPECT_EQ(m.sim.SpecialFlag, 's');
}

// ------------------------------------------------------- first commands

TEST(CycleStage, FirstCommands) {
    // 'Q' or 'q' sets EndTime to SimTime minus 1 (100 gives 99). Key '8' becomes command 'I' and
    // key '2' becomes 'i'. A blank clears drive mode 'I' only from step 3 onward. 'M' and 'm' both
    // set drive mode 'M'. Key 'I' itself leaves the drive mode alone.
    struct Case {
        char key;
        int32_t stepCount;
        char driveBefore, keyAfter, driveAfter;
        bool ends;
    };
    const Case cases[] = {
        {'Q', 5, 'I', 'Q', 'I', true},  {'q', 5, 'I', 'q', 'I', true},
        {'8', 5, ' ', 'I', ' ', false}, {'2', 5, ' ', 'i', ' ', false},
        {' ', 1, 'I', ' ', 'I', false}, {' ', 2, 'I', ' ', 'I', false},
        {' ', 3, 'I', ' ', ' ', false}, {'M', 1, ' ', 'M', 'M', false},
        {'m', 5, 'P', 'm', 'M', false}, {'I', 5, ' ', 'I', ' ', false},
        {'.', 5, 'P', '.', 'P', false},
    };
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.StepCount = c.stepCount;
        m.sim.KeyCommand = c.key;
        m.sim.DriveMode = DriveMode{c.driveBefore};
        m.sim.SimTime = 100;
        SetRow(m, 0, 10, 0, 0, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.KeyCommand, c.keyAfter) << "'" << c.key << "' step " << c.stepCount;
        EXPECT_EQ(m.sim.DriveMode, DriveMode{c.driveAfter})
            << "'" << c.key << "' step " << c.stepCount;
        // Only the quit keys change EndTime; every other case keeps the 1e6 that FreshModel set.
        EXPECT_EQ(m.cfg.EndTime, c.ends ? 99 : 1e6) << "'" << c.key << "'";
    }
}

// ----------------------------------------------------- steering and curves

TEST(CycleStage, SteeringKeys) {
    // The resulting position is rounded half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // At a near-zero speed of 0.001 the position does not move. Key '5' leaves the position as it
    // was.
    struct Case {
        char key;
        double prevSpeed, speed, dt;
        int32_t before, after;
    };
    const Case cases[] = {
        {'9', 10, 10, 0.04, 0, 1},                                        // 22 x 0.8 x 0.04 = 0.704
        {'7', 10, 10, 0.04, 0, -1},     {'6', 10, 10, 0.04, 0, 0},        // 21 x 0.4 x 0.04 = 0.336
        {'6', 20, 20, 0.04, 0, 1},                                        // 0.656
        {'4', 20, 20, 0.04, 5, 4},      {'3', 0.001, 0.001, 0.04, 0, 0},  // standstill
        {'1', 30, 30, 0.1, 0, -1},                                        // 1.2
        {'3', 12.5, 12.5, 0.1, 2, 2},                                     // 2.5 goes to the even 2
        {'3', 12.5, 12.5, 0.1, 3, 4},                                     // 3.5 goes to the even 4
        {'1', 12.5, 12.5, 0.1, -2, -2},                                   // -2.5 goes to -2
        {'5', 30, 30, 1, 3, 3},                                           // not a steering key
    };
    // Both PrevSpeed and Speed get the case's speed, so the result does not depend on which of the
    // two the stage reads.
    for (const Case& c : cases) {
        Model m = FreshModel();
        m.sim.KeyCommand = c.key;
        m.sim.PrevSpeed = c.prevSpeed;
        m.sim.Speed = c.speed;
        m.sim.Dt = c.dt;
        m.sim.SteeringPos = c.before;
        SetRow(m, 0, 10, 0, 0, 1);
        CycleStage(m);
        EXPECT_EQ(m.sim.SteeringPos, c.after) << "'" << c.key << "' from " << c.before;
    }
}

TEST(CycleStage, HeadingErrorMovesTheCarSideways) {
    // Road curves off: the road stays straight, steering right still drifts.
    Model m = FreshModel();
    // With Dt 1 and speed 20, key '6' moves the steering by 16.4, rounded to 16. The heading error
    // is then road heading minus steering, 0 - 16 = -16.
    m.sim.PrevSpeed = 20;
    m.sim.Speed = 20;
    m.sim.Dt = 1;
    m.sim.KeyCommand = '6';
    SetRow(m, 0, 10, 0, 0, 1, 3200);
    CycleStage(m);
    EXPECT_EQ(m.sim.SteeringPos, 16);  // 41 x 0.4 x 1 = 16.4
    EXPECT_EQ(m.sim.HeadingError, -16);
    EXPECT_EQ(m.sim.LateralOffset, -13);  // 40 x -16 x 1 / 50 = -12.8
    EXPECT_EQ(m.sim.RoadHeading, 0);
    // With no steering key, steering and heading error stay the same, so the offset grows by the
    // same -13 to reach -26.
    m.sim.KeyCommand = '.';
    CycleStage(m);
    EXPECT_EQ(m.sim.LateralOffset, -26);

    // The road's heading counts as it was at the start of the step.
    m.sim.RoadHeadingInt = 20;
    // RoadHeadingInt 20 minus steering 16 gives a heading error of 4. The offset is reset to 0
    // first, so the 3 seen afterwards comes from this single step.
    m.sim.LateralOffset = 0;
    CycleStage(m);
    EXPECT_EQ(m.sim.HeadingError, 4);
    EXPECT_EQ(m.sim.LateralOffset, 3);  // 40 x 4 / 50 = 3.2
}

// The expected heading after step i is perStep times min(i+1, steps). For 3200 the curve covers
// 1000 up to, but not including, 1200, so the steps at 1000, 1100 and 1199.9 bend the road. Codes
// whose size is under 1000 or at least 10000 bend nothing.
TEST(CycleStage, RoadCurves) {
    struct Case {
        double code;
        double perStep;  // heading change per step while the curve lasts
        size_t steps;    // steps of the five below that bend the road
        int32_t headingInt;
    };
    // Speed 10, Dt 0.04: k x 0.2 x 10 x 0.04 = 0.08 k per step. The curve
    // begins at 1000 m; 3200 is 200 m long, 9999 999 m, -1000 0 m.
    const Case cases[] = {
        {3200, 0.24, 3, 1},   {-3200, -0.24, 3, -1}, {1200, 0.08, 3, 0}, {9999, 0.72, 5, 4},
        {-1000, -0.08, 0, 0}, {999, 0, 0, 0},        {-999, 0, 0, 0},    {10000, 0, 0, 0},
        {-10000, 0, 0, 0},    {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Model m = FreshModel();
        // RoadCurvesOn 'j' turns curves on just as 'J' does in the next test; 'N' turns them off.
        m.cfg.RoadCurvesOn = 'j';
        m.sim.Speed = 10;
        m.sim.Dt = 0.04;
        SetRow(m, 0, 10, 0, 0, 1, c.code);
        const double distances[] = {1000, 1100, 1199.9, 1200, 1300};
        for (size_t i = 0; i < 5; ++i) {
            m.sim.TotalDistance = distances[i];
            CycleStage(m);
            const double expected = c.perStep * static_cast<double>(std::min(i + 1, c.steps));
            EXPECT_NEAR(m.sim.RoadHeading, expected, 1e-12) << c.code << " at " << distances[i];
        }
        // RoadHeadingInt is the final heading rounded: 0.72 gives 1, 0.24 gives 0 and 3.6 gives 4.
        EXPECT_EQ(m.sim.RoadHeadingInt, c.headingInt) << c.code;
        EXPECT_EQ(m.sim.PrevCycleCurve, c.code);
    }
}

TEST(CycleStage, RowsWithTheSameCurveCodeFormOneCurve) {
    Model m = FreshModel();
    m.cfg.RoadCurvesOn = 'J';
    m.sim.Speed = 10;
    m.sim.Dt = 0.04;
    m.sim.TotalDistance = 1000;
    SetRow(m, 0, 10, 0, 0, 1, 3200);
    CycleStage(m);
    EXPECT_EQ(m.sim.CurveStartDistance, 1000);
    // The new row has the same code 3200, so the curve keeps its start at 1000. At 1250 the
    // curve's 200 m have passed, so the heading stays at the 0.24 from the first step.
    SetRow(m, 100, 10, 0, 0, 1, 3200);
    m.sim.TotalDistance = 1250;
    CycleStage(m);
    EXPECT_EQ(m.sim.CurveStartDistance, 1000);
    EXPECT_NEAR(m.sim.RoadHeading, 0.24, 1e-12);
    // A different code starts a new curve.
    SetRow(m, 200, 10, 0, 0, 1, -2100);
    // Code -2100 starts a new curve at 1250 that turns by -0.16 per step. The heading falls to
    // 0.08, which rounds to 0.
    CycleStage(m);
    EXPECT_EQ(m.sim.CurveStartDistance, 1250);
    EXPECT_NEAR(m.sim.RoadHeading, 0.24 - 0.16, 1e-12);
    EXPECT_EQ(m.sim.RoadHeadingInt, 0);

    // Road curves off: the start of a curve is not noted, the previous code is.
    m.cfg.RoadCurvesOn = 'N';
    // With curves off, the new code 4100 still reaches PrevCycleCurve, but CurveStartDistance
    // keeps 1250.
    SetRow(m, 300, 10, 0, 0, 1, 4100);
    CycleStage(m);
    EXPECT_EQ(m.sim.CurveStartDistance, 1250);
    EXPECT_EQ(m.sim.PrevCycleCurve, 4100);
}

// -------------------------------------------------------- cycle files

// Runs the stage as the step does, then moves time or distance on as the
// later stages would.
struct Driver {
    Model& m;
    // StepCount is incremented before the stage runs, so the first Step on a model from CycleModel
    // runs as step 1.
    void Step() {
        ++m.sim.StepCount;
        CycleStage(m);
    }
    // Time moves on both the simulation clock and the cycle clock. The jump and return tests rely
    // on the two clocks differing.
    void Advance(double dt) {
        m.sim.SimTime += dt;
        m.sim.CycleTime += dt;
    }
    // Distance moves on both the total and the map distance. Only MapDistance can be sent back by
    // a return code.
    void Drive(double d) {
        m.sim.TotalDistance += d;
        m.sim.MapDistance += d;
    }
};

// Writes the time cycle as TID.CYK and the distance cycle as KARTA.CYK. StepCount is reset to 0 so
// that the next Step is the first step of a run.
Model CycleModel(const test::TempDir& dir, const std::string& tidd, const std::string& karta,
                 char type) {
    Model m = FreshModel();
    m.cfg.Ttidd = dir.write("TID.CYK", tidd);
    m.cfg.Tkarta = dir.write("KARTA.CYK", karta);
    m.sim.CycleType = CycleType{type};
    m.sim.StepCount = 0;
    return m;
}

TEST(CycleStageFiles, DistanceCycleTakesTheNextRowOncePastItsStart) {
    test::TempDir dir;
    Model m = CycleModel(
        dir, "", "0 10 1 0 1 0\r\n100 20 2 0 1 0\r\n200 30 3 0 1 0\r\n300 0 0 0 1 0\r\n", 'K');
    Driver d{m};
    // A row takes effect only once the distance is past its start. At exactly 0 and exactly 100
    // the row that begins there is not yet in effect, and 100.5 brings in the second row.
    const struct {
        double distance, demand, slope;
    } expected[] = {{0, 0, 0}, {50, 10, 1}, {100, 10, 1}, {100.5, 20, 2}, {250, 30, 3}};
    for (const auto& e : expected) {
        m.sim.MapDistance = e.distance;
        d.Step();
        EXPECT_EQ(m.sim.CycleSpeedDemand, e.demand) << e.distance;
        EXPECT_EQ(m.sim.CycleSlope, e.slope) << e.distance;
    }
}

TEST(CycleStageFiles, FirstStepOfARunReadsTheDistanceCycleAnew) {
    test::TempDir dir;
    Model m = CycleModel(dir, "", "0 10 1 0 1 0\n100 20 2 0 1 0\n200 0 0 0 1 0\n", 'K');
    // Step 1 reads the distance cycle from its start whatever NextRowStart holds. At 50 m this
    // gives the first row and a NextRowStart of 100.
    m.sim.NextRowStart = 5000;  // left over from an earlier run
    m.sim.MapDistance = 50;
    Driver d{m};
    d.Step();
    EXPECT_EQ(m.sim.CycleSpeedDemand, 10);
    EXPECT_EQ(m.sim.NextRowStart, 100);
}

TEST(CycleStageFiles, HoldLastsItsTimeIncrementThenSavedTargetSpeed) {
    test::TempDir dir;
    Model m =
        CycleModel(dir, "0 10 0 0 1 0\n2 20 5 21 3 0\n10 40 0 0 1 0\n20 0 0 0 1 0\n", "", 'T');
    m.sim.TargetSpeed = 7;
    Driver d{m};
    // One step a second; the hold row takes effect at 3 s and holds to 6 s.
    const double demand[] = {0, 10, 10, 20, 20, 20, 7, 7, 7, 7, 7, 7, 40};
    // The hold row begins at 2 and takes effect at 3, so HoldUntil is 3 plus the row's 3, which is
    // 6. From 6 the demand is the SavedTargetSpeed of 7. Code 21 stays in effect until the row at
    // 10 takes over at 11, and the demand reaches 40 one step later. CycleDt stays at 1
    // throughout, so the hold's 3 is not used as a time increment.
    const int32_t mode[] = {0, 0, 0, 21, 21, 21, 21, 21, 21, 21, 21, 0, 0};
    for (int t = 0; t <= 12; ++t) {
        d.Step();
        EXPECT_EQ(m.sim.CycleSpeedDemand, demand[t]) << "t = " << t;
        EXPECT_EQ(m.sim.ModeCode, mode[t]) << "t = " << t;
        EXPECT_EQ(m.sim.CycleDt, 1) << "t = " << t;
        if (t >= 3) {
            EXPECT_EQ(m.sim.HoldUntil, 6) << "t = " << t;
        }
        if (t >= 3 && t <= 11) {
            EXPECT_EQ(m.sim.CycleSlope, 5) << "t = " << t;
        }
        // The demand stage follows the cycle: the hold's saved speed stays.
        if (t == 8) m.sim.TargetSpeed = 9;
        // TargetSpeed is changed at t = 8 while the hold is still in effect. The final check shows
        // that SavedTargetSpeed keeps 7, because code 21 does not act again.
        d.Advance(1);
    }
    EXPECT_EQ(m.sim.SavedTargetSpeed, 7);
}

TEST(CycleStageFiles, HoldWithholdsTheNextRowUntilItEnds) {
    test::TempDir dir;
    Model m =
        CycleModel(dir, "0 10 0 0 1 0\n2 20 5 21 3 0\n4 30 8 0 0.5 0\n20 0 0 0 1 0\n", "", 'T');
    Driver d{m};
    // The row at 4 is held back until the hold ends at 6. At t = 6 its time increment of 0.5 and
    // its mode of 0 take effect. Its speed of 30 and slope of 8 appear only at t = 7.
    const double demand[] = {0, 10, 10, 20, 20, 20, 20, 30};
    const double slope[] = {0, 0, 0, 5, 5, 5, 5, 8};
    const double cycleDt[] = {1, 1, 1, 1, 1, 1, 0.5, 0.5};
    const int32_t mode[] = {0, 0, 0, 21, 21, 21, 0, 0};
    for (int t = 0; t <= 7; ++t) {
        d.Step();
        EXPECT_EQ(m.sim.CycleSpeedDemand, demand[t]) << "t = " << t;
        EXPECT_EQ(m.sim.CycleSlope, slope[t]) << "t = " << t;
        EXPECT_EQ(m.sim.CycleDt, cycleDt[t]) << "t = " << t;
        EXPECT_EQ(m.sim.ModeCode, mode[t]) << "t = " << t;
        d.Advance(1);
    }
}

TEST(CycleStageFiles, ReturnToTheMarkJumpsOnce) {
    test::TempDir dir;
    Model m = CycleModel(dir, "",
                         "0 10 0 0 1 0\n50 12 0 10 1 0\n80 14 0 11 11 0\n500 16 0 0 1 0\n"
                         "600 0 0 0 1 0\n",
                         'K');
    Driver d{m};
    // The first three steps pass only the row at 0, so code 10 has not yet taken effect.
    for (double at : {0.0, 20.0, 40.0}) {
        m.sim.MapDistance = m.sim.TotalDistance = at;
        d.Step();
    }
    m.sim.MapDistance = m.sim.TotalDistance = 60;
    d.Step();
    EXPECT_EQ(m.sim.ModeCode, 10);
    // The mark is the row's start of 50, not the 60 m actually driven.
    EXPECT_EQ(m.sim.MapDistanceMark, 50);
    m.sim.MapDistanceMark = 55;  // marked only when the code takes effect
    m.sim.MapDistance = m.sim.TotalDistance = 70;
    d.Step();
    EXPECT_EQ(m.sim.MapDistanceMark, 55);

    // Code 11 takes effect at 100. It sends MapDistance back to the mark of 55 and takes the row's
    // 11 as the time increment. TotalDistance is not sent back.
    m.sim.MapDistance = m.sim.TotalDistance = 100;
    d.Step();
    EXPECT_EQ(m.sim.ModeCode, 11);
    EXPECT_EQ(m.sim.MapDistance, 55);
    EXPECT_EQ(m.sim.CycleDt, 11);
    // After 20 more metres MapDistance reads 75, and the row with code 11 is still in effect
    // without jumping again.
    d.Drive(20);
    d.Step();
    EXPECT_EQ(m.sim.MapDistance, 75);  // no second jump
    EXPECT_EQ(m.sim.CycleSpeedDemand, 14);
}

TEST(CycleStageFiles, ReturnWithAnotherIncrementGoesToTheTimeDriven) {
    test::TempDir dir;
    Model m =
        CycleModel(dir, "0 10 0 0 1 0\n5 12 0 11 2 0\n100 0 0 0 1 0\n200 0 0 0 1 0\n", "", 'T');
    m.sim.SimTime = 50;
    Driver d{m};
    for (int t = 0; t < 6; ++t) {
        d.Step();
        d.Advance(1);
    }
    d.Step();  // CycleTime 6: the row with code 11 takes effect
    EXPECT_EQ(m.sim.ModeCode, 11);
    // This return row's time increment is 2, so the cycle clock takes SimTime's 56 and
    // CycleTimeMark is 0.
    EXPECT_EQ(m.sim.CycleTime, 56);
    EXPECT_EQ(m.sim.CycleTimeMark, 0);
}

TEST(CycleStageFiles, JumpToTheIncrementOnce) {
    test::TempDir dir;
    Model m =
        CycleModel(dir, "0 10 0 0 2 0\n5 12 0 15 50 0\n60 14 0 0 1 0\n70 0 0 0 1 0\n", "", 'T');
    Driver d{m};
    for (int t = 0; t < 6; ++t) {
        d.Step();
        d.Advance(1);
    }
    d.Step();
    EXPECT_EQ(m.sim.ModeCode, 15);
    // Code 15 moves the cycle clock to the row's increment of 50. CycleDt keeps the 2 of the row
    // before.
    EXPECT_EQ(m.sim.CycleTime, 50);
    EXPECT_EQ(m.sim.CycleDt, 2);  // the jump target is no time increment
    EXPECT_EQ(m.sim.CycleSpeedDemand, 12);
    // One second later the clock reads 51, which shows that the jump did not happen again.
    d.Advance(1);
    d.Step();
    EXPECT_EQ(m.sim.CycleTime, 51);
    // Ten more seconds bring the clock to 61. That is past the row at 60, whose demand of 14 and
    // increment of 1 now apply.
    for (int t = 0; t < 10; ++t) {
        d.Advance(1);
        d.Step();
    }
    EXPECT_EQ(m.sim.CycleTime, 61);
    EXPECT_EQ(m.sim.CycleSpeedDemand, 14);
    EXPECT_EQ(m.sim.CycleDt, 1);
}

TEST(CycleStageFiles, SwitchFromDistanceToTimeGoesOnInTheSameStep) {
    test::TempDir dir;
    Model m = CycleModel(dir, "0 25 3 0 2 0\n100 26 0 104 1 0\n200 0 0 0 1 0\n",
                         "0 10 0 0 1 0\n50 15 0 20 1 0\n1000 20 0 0 1 0\n2000 0 0 0 1 0\n", 'K');
    m.sim.CycleTime = 30;
    Driver d{m};
    for (double at : {0.0, 20.0}) {
        m.sim.MapDistance = at;
        d.Step();
    }
    // At 20 m the row at 0 is in effect. Code 20 belongs to the row at 50, which only takes effect
    // once 60 m is reached.
    EXPECT_EQ(m.sim.CycleSpeedDemand, 10);
    m.sim.MapDistance = 60;
    // Code 20 switches to the time cycle. In the same step the stage reads the time row in effect
    // at CycleTime 30, which is the row at 0 with speed 25, slope 3 and increment 2, and the next
    // time row begins at 100.
    d.Step();
    EXPECT_EQ(m.sim.CycleType, CycleType::Time);
    EXPECT_EQ(m.sim.CycleSpeedDemand, 25);
    EXPECT_EQ(m.sim.CycleRowSpeedShown, 25);
    EXPECT_EQ(m.sim.CycleSlope, 3);
    EXPECT_EQ(m.sim.CycleDt, 2);
    EXPECT_EQ(m.sim.NextRowStart, 100);
    EXPECT_EQ(m.sim.ModeCode, 0);
    EXPECT_EQ(m.sim.PrevModeCode, 0);
    // The reader's rows lose their modes: the time row ahead (104) does not
    // force a gear when it takes effect.
    EXPECT_EQ(m.cyc.CycleRowAhead[3], 0);
    EXPECT_EQ(m.cyc.CycleRowInEffect[3], 0);
    // Moving the clock to 150 brings in the time row at 100, which came in with code 104. The
    // demand becomes 26, but GearMode stays at 20 because the switch cleared that row's mode.
    m.sim.CycleTime = 150;
    d.Step();
    EXPECT_EQ(m.sim.CycleSpeedDemand, 26);
    EXPECT_EQ(m.sim.ModeCode, 0);
    EXPECT_EQ(m.sim.GearMode, 20);
}

TEST(CycleStageFiles, SwitchFromTimeToDistanceActsInTheNextStep) {
    test::TempDir dir;
    Model m = CycleModel(dir, "0 10 0 0 1 0\n5 11 0 20 1 0\n100 12 0 0 1 0\n200 0 0 0 1 0\n",
                         "0 30 4 0 1 0\n500 31 0 0 1 0\n600 0 0 0 1 0\n", 'T');
    m.sim.MapDistance = m.sim.TotalDistance = 200;
    Driver d{m};
    for (int t = 0; t < 6; ++t) {
        d.Step();
        d.Advance(1);
    }
    d.Step();  // CycleTime 6: the switch
    EXPECT_EQ(m.sim.CycleType, CycleType::Distance);
    EXPECT_EQ(m.sim.CycleSpeedDemand, 11);
    EXPECT_EQ(m.sim.CycleRowSpeedShown, 11);
    // At the switch the stage reads the distance row in effect at 200 m into RowSpeed, which gives
    // 30 with the next row at 500. The demand still holds the time row's 11.
    EXPECT_EQ(m.sim.RowSpeed, 30);
    EXPECT_EQ(m.sim.NextRowStart, 500);
    EXPECT_EQ(m.sim.ModeCode, 0);
    // In the next step the distance row's speed of 30 and slope of 4 become the demand, with mode
    // 0.
    d.Advance(1);
    d.Step();
    EXPECT_EQ(m.sim.CycleType, CycleType::Distance);
    EXPECT_EQ(m.sim.CycleSpeedDemand, 30);
    EXPECT_EQ(m.sim.CycleSlope, 4);
    EXPECT_EQ(m.sim.ModeCode, 0);
}

}  // namespace
}  // namespace kravelo
