// The start values: every value that has one gets it, whatever it held
// before; the settings without one keep what they hold.
#include <gtest/gtest.h>

#include "sim/defaults.h"

namespace kravelo {
namespace {

// Pairs a field, reached through a pointer to data member, with the value InitDefaults must leave
// in it and the name that failure messages print. The Struct and T parameters let one shape list
// SimState and Settings fields of type double, int32_t or char, so each table is walked by one
// loop that writes a sentinel and one loop that checks.
template <typename Struct, typename T>
struct Start {
    const char* name;
    // Applied as m.sim.*member or m.cfg.*member, so it must name a field of Struct whose type is
    // exactly T.
    T Struct::*member;
    T value;
};

// Values of the state with a start value, each first set to something else.
const Start<SimState, double> kSimReals[] = {
    {"SimTime", &SimState::SimTime, 0},
    {"CycleTime", &SimState::CycleTime, 0},
    {"Dt", &SimState::Dt, 1.0},
    {"ClockNow", &SimState::ClockNow, 0},
    {"ClockPrev", &SimState::ClockPrev, 0},
    {"TotalDistance", &SimState::TotalDistance, -1},
    {"MapDistance", &SimState::MapDistance, -1},
    {"Altitude", &SimState::Altitude, 0},
    {"Speed", &SimState::Speed, 0},
    {"PrevSpeed", &SimState::PrevSpeed, 0},
    {"TargetSpeed", &SimState::TargetSpeed, 0},
    {"SavedTargetSpeed", &SimState::SavedTargetSpeed, 0},
    {"RowStart", &SimState::RowStart, 0},
    {"RowSpeed", &SimState::RowSpeed, 0},
    {"RowSlope", &SimState::RowSlope, 0},
    {"RowMode", &SimState::RowMode, 0},
    {"RowDt", &SimState::RowDt, 1.0},
    {"RowCurve", &SimState::RowCurve, 0},
    {"NextRowStart", &SimState::NextRowStart, 0.01},
    {"CycleRowStartShown", &SimState::CycleRowStartShown, 0},
    {"CycleRowSpeedShown", &SimState::CycleRowSpeedShown, 0},
    {"CycleSpeedDemand", &SimState::CycleSpeedDemand, 0},
    {"CycleSlope", &SimState::CycleSlope, 0},
    {"CycleModeValue", &SimState::CycleModeValue, 0},
    {"CycleDt", &SimState::CycleDt, 1.0},
    {"HoldUntil", &SimState::HoldUntil, 0},
    {"CycleTimeMark", &SimState::CycleTimeMark, 0},
    {"MapDistanceMark", &SimState::MapDistanceMark, 0},
    {"Slope", &SimState::Slope, 0},
    {"RoadHeading", &SimState::RoadHeading, 0},
    {"CurveStartDistance", &SimState::CurveStartDistance, 0},
    {"PrevCycleCurve", &SimState::PrevCycleCurve, 0},
    {"WheelPower", &SimState::WheelPower, 0},
    {"DemandCurrent", &SimState::DemandCurrent, 0},
    {"NominalVoltage", &SimState::NominalVoltage, 120.0},
    {"BrakeForce", &SimState::BrakeForce, 0},
    {"ThrottleStepClock", &SimState::ThrottleStepClock, 0},
    {"SpeedBlend", &SimState::SpeedBlend, 1.0},
    {"CruiseResistance", &SimState::CruiseResistance, 0},
    {"ResistanceOffset", &SimState::ResistanceOffset, 0},
    {"RatioInGear", &SimState::RatioInGear, 0},
    {"GearStageRpm", &SimState::GearStageRpm, 0},
    {"MaxDemandCurrentInUse", &SimState::MaxDemandCurrentInUse, 0},
    {"EngineRpm", &SimState::EngineRpm, 0},
    {"EngineTorque", &SimState::EngineTorque, 0},
    {"EnginePower", &SimState::EnginePower, 0},
    {"EngineCurrent", &SimState::EngineCurrent, 0},
    {"FullLoadTorque", &SimState::FullLoadTorque, 0},
    {"EngineEfficiency", &SimState::EngineEfficiency, 0},
    {"DriveRpm", &SimState::DriveRpm, 0},
    {"DriveTorque", &SimState::DriveTorque, 0},
    {"FuelFlow", &SimState::FuelFlow, 0},
    {"CoTotal", &SimState::CoTotal, 0},
    {"NoxTotal", &SimState::NoxTotal, 0},
    {"HcTotal", &SimState::HcTotal, 0},
    {"CoTotalPrev", &SimState::CoTotalPrev, 0},
    {"NoxTotalPrev", &SimState::NoxTotalPrev, 0},
    {"HcTotalPrev", &SimState::HcTotalPrev, 0},
    {"CoTotalB", &SimState::CoTotalB, 0},
    {"NoxTotalB", &SimState::NoxTotalB, 0},
    {"HcTotalB", &SimState::HcTotalB, 0},
    {"ResistanceForce", &SimState::ResistanceForce, 0},
    {"TorqueAxisMax", &SimState::TorqueAxisMax, 0},
    {"TorqueAxisScale", &SimState::TorqueAxisScale, 0},
    {"SpareStartValue", &SimState::SpareStartValue, 0.01},
};

// Several of these start away from zero, e.g. LoopIndex at 100 and GearMode at 20, so clearing
// every field to zero would still fail them.
const Start<SimState, int32_t> kSimInts[] = {
    {"StepCount", &SimState::StepCount, 0},
    {"LoopIndex", &SimState::LoopIndex, 100},
    {"ModeCode", &SimState::ModeCode, 0},
    {"PrevModeCode", &SimState::PrevModeCode, 0},
    {"SteeringPos", &SimState::SteeringPos, 0},
    {"RoadHeadingInt", &SimState::RoadHeadingInt, 0},
    {"HeadingError", &SimState::HeadingError, 1},
    {"LateralOffset", &SimState::LateralOffset, 0},
    {"CruiseSteps", &SimState::CruiseSteps, 1},
    {"BrakeSteps", &SimState::BrakeSteps, 1},
    {"GearMode", &SimState::GearMode, 20},
    {"CoFactorMilli", &SimState::CoFactorMilli, 0},
    {"NoxFactorMilli", &SimState::NoxFactorMilli, 0},
    {"HcFactorMilli", &SimState::HcFactorMilli, 0},
    {"LookupKeyRpm", &SimState::LookupKeyRpm, 0},
    {"LookupKeyTorque", &SimState::LookupKeyTorque, 0},
    {"EfficiencyMilli", &SimState::EfficiencyMilli, 0},
    {"MapPointX", &SimState::MapPointX, 0},
    {"MapPointY", &SimState::MapPointY, 0},
};

// GearStageRan starts at the digit '0', while SpecialFlag and ResistanceOffsetMode start at NUL;
// the checks tell the two apart.
const Start<SimState, char> kSimChars[] = {
    {"KeyCommand", &SimState::KeyCommand, ' '},
    {"SpecialFlag", &SimState::SpecialFlag, '\0'},
    {"ResistanceOffsetMode", &SimState::ResistanceOffsetMode, '\0'},
    {"GearStageRan", &SimState::GearStageRan, '0'},
};

// The codes, by the character each is stored as.
struct CodeStart {
    const char* name;
    // The code fields are not of type char, so a plain pointer to a char member cannot name them.
    // A function that hands back a char reference into the field serves both the write and the
    // read.
    char& (*member)(SimState&);
    char value;
};
// #field makes the name string. The lambda captures nothing, so it converts to the function
// pointer that CodeStart holds.
#define SIM_CODE(field, v)                                                                \
    CodeStart {                                                                           \
#field, [](SimState & s) -> char& { return reinterpret_cast<char&>(s.field); }, v \
    }
// RunState starts at 'S', the state before the first step, and SavedDriveMode at NUL, while the
// other three start at a space.
const CodeStart kSimCodes[] = {
    SIM_CODE(RunState, 'S'),        SIM_CODE(SlopeMode, ' '), SIM_CODE(DriveMode, ' '),
    SIM_CODE(SavedDriveMode, '\0'), SIM_CODE(TimeMode, ' '),
};

// Settings that get a start value. Settings left out here, such as VehicleMass or EndTime, are the
// ones the second test expects to be kept.
const Start<Settings, double> kSettingReals[] = {
    {"MaxDemandCurrent", &Settings::MaxDemandCurrent, 0},
    {"AltMaxDemandCurrent", &Settings::AltMaxDemandCurrent, 0},
    {"AuxPower", &Settings::AuxPower, 0},
    {"AirDragArea", &Settings::AirDragArea, 0},
    {"FuelHeatingValue", &Settings::FuelHeatingValue, 8.74},
    {"FuelDensity", &Settings::FuelDensity, 0.75},
    {"MaxEngineRpm", &Settings::MaxEngineRpm, 7000},
    {"ProgramSpare4", &Settings::ProgramSpare4, 1.0},
    {"ProgramSpare6", &Settings::ProgramSpare6, 1.0},
    {"RefAirDragArea", &Settings::RefAirDragArea, 0},
    {"ThrottleStepInterval", &Settings::ThrottleStepInterval, 0},
};

const Start<Settings, char> kSettingChars[] = {
    {"ProgramSpare7", &Settings::ProgramSpare7, 'J'},
    {"StopOnEmptyTank", &Settings::StopOnEmptyTank, 'N'},
    {"RoadCurvesOn", &Settings::RoadCurvesOn, 'N'},
};

// Every listed field first gets a sentinel that no start value equals (12345.5, 12345 or '#').
// Fields outside the tables get nonzero values by hand. Any field that InitDefaults skips still
// holds its marker and fails its check.
TEST(InitDefaults, GivesEveryValueWithAStartValueThatValue) {
    Model m;
    for (const auto& s : kSimReals) m.sim.*s.member = 12345.5;
    for (const auto& s : kSimInts) m.sim.*s.member = 12345;
    for (const auto& s : kSimChars) m.sim.*s.member = '#';
    // Codes are written through the char accessor, so '#' can be stored even though no code stands
    // for it.
    for (const auto& s : kSimCodes) s.member(m.sim) = '#';
    for (const auto& s : kSettingReals) m.cfg.*s.member = 12345.5;
    for (const auto& s : kSettingChars) m.cfg.*s.member = '#';
    // All four flags are '1' with a stored length of 2. The expected text "0111" checks two
    // things: only the first flag is reset, and the old length does not cut the text short.
    m.cfg.SaveFlags = {'1', '1', '1', '1'};
    m.cfg.SaveFlagsLen = 2;
    // Overwrites the '#' from the char loop; KeyCommand must come back as a space.
    m.sim.KeyCommand = 'c';
    m.sim.Paused = 1;
    m.sim.Gear = 4;
    m.sim.SecondaryTotalsOn = 1;
    // Single elements at different indices (3, 10, 0, 50 and 100) sample whether whole arrays are
    // cleared, not only their first entry.
    m.sim.GearRatio[3] = 9;
    m.sim.GearEfficiencyB[10] = 9;
    m.sim.CycleMarksA[0] = m.sim.CycleMarksB[50] = m.sim.RoadsideMarks[100] = 9;
    m.sim.GearTableLoaded = m.sim.ZeroDivisorNoticed = true;
    m.cyc.CycleRowAhead = {5, 5, 5, 5, 5, 5};
    m.cyc.CycleRowInEffect = {5, 5, 5, 5, 5, 5};
    m.rec.ResultEnergy = 5;
    m.disp.AverageConsumption = 5;
    m.disp.OncomingArmed[0] = 2;
    // Index 13 has a start value of its own, 50, so writing 5 there checks that it is set rather
    // than cleared. Index 1 must go to 0.
    m.held.HeldReal[1] = m.held.HeldReal[13] = 5;
    m.held.HeldInt[9] = 5;
    m.held.HeldText[2] = "x";
    m.held.HeldTableE[100] = 5;
    // Set last before the call: FuelLeft must follow whatever FuelTankVolume holds at that moment,
    // 42 here.
    m.cfg.FuelTankVolume = 42;

    InitDefaults(m);

    for (const auto& s : kSimReals) EXPECT_EQ(m.sim.*s.member, s.value) << s.name;
    for (const auto& s : kSimInts) EXPECT_EQ(m.sim.*s.member, s.value) << s.name;
    for (const auto& s : kSimChars) EXPECT_EQ(m.sim.*s.member, s.value) << s.name;
    for (const auto& s : kSimCodes) EXPECT_EQ(s.member(m.sim), s.value) << s.name;
    for (const auto& s : kSettingReals) EXPECT_EQ(m.cfg.*s.member, s.value) << s.name;
    for (const auto& s : kSettingChars) EXPECT_EQ(m.cfg.*s.member, s.value) << s.name;
    EXPECT_EQ(m.cfg.SaveFlagsText(), "0111");
    EXPECT_EQ(m.sim.Paused, 0);
    EXPECT_EQ(m.sim.Gear, 0);
    EXPECT_EQ(m.sim.SecondaryTotalsOn, 0);
    EXPECT_EQ(m.sim.GearRatio[3], 0);
    EXPECT_EQ(m.sim.GearEfficiencyB[10], 0);
    EXPECT_EQ(m.sim.CycleMarksA[0], 0);
    EXPECT_EQ(m.sim.CycleMarksB[50], 0);
    EXPECT_EQ(m.sim.RoadsideMarks[100], 0);
    EXPECT_FALSE(m.sim.GearTableLoaded);
    EXPECT_FALSE(m.sim.ZeroDivisorNoticed);
    EXPECT_EQ(m.sim.FuelLeft, 42) << "a full tank of the volume at that moment";

    // The cycle reader's rows: the row ahead has key 0 and speed 1.0.
    EXPECT_EQ(m.cyc.CycleRowAhead, (std::array<double, 6>{0, 1.0, 0, 0, 0, 0}));
    // The row in effect is cleared to all zeros, unlike the row ahead.
    EXPECT_EQ(m.cyc.CycleRowInEffect, (std::array<double, 6>{}));
    EXPECT_EQ(m.rec.ResultEnergy, 0);
    EXPECT_EQ(m.disp.AverageConsumption, 0);
    EXPECT_EQ(m.disp.OncomingArmed[0], 0);

    // Held values: 0, NUL or empty, but for four.
    EXPECT_EQ(m.held.HeldReal[1], 0);
    // These are the four exceptions: HeldReal 13, 16 and 46 start at 50, 120 and 120, and
    // HeldChar1 at the digit '0'. HeldReal 16, HeldReal 46 and HeldChar1 were not changed before
    // the call. Those checks pass whether InitDefaults or the Model's construction supplies the
    // value.
    EXPECT_EQ(m.held.HeldReal[13], 50.0);
    EXPECT_EQ(m.held.HeldReal[16], 120.0);
    EXPECT_EQ(m.held.HeldReal[46], 120.0);
    EXPECT_EQ(m.held.HeldChar1, '0');
    EXPECT_EQ(m.held.HeldChar2, '\0');
    EXPECT_EQ(m.held.HeldInt[9], 0);
    EXPECT_EQ(m.held.HeldText[2], "");
    EXPECT_EQ(m.held.HeldTableE[100], 0);
}

// Each setting without a start value gets a marker that no start value equals. These include file
// names, folders, car data and end limits, plus the cycle type and mouse position from the
// simulation state. All must come through InitDefaults unchanged.
TEST(InitDefaults, LeavesTheValuesWithoutAStartValueAlone) {
    Model m;
    Settings& c = m.cfg;
    // The comma operator chains the assignments; each one still runs, from left to right.
    c.Ttidd = "T", c.Tford = "F", c.Myname = "N", c.CarFolder = "C";
    c.ConstantsFileName = "X.VAL", c.StartFolder = "/s", c.ConstantsLoadedMark = "K";
    c.ConstantsChanged = 1;
    c.VehicleMass = 1, c.FuelTankVolume = 2, c.MaxBrakeForce = 3, c.CarSpare4 = 4;
    c.EndTime = 5, c.EndDistance = 6, c.RefMass = 7, c.SpareStartValue8 = 8;
    c.ProgramSpare10 = 'x';
    m.sim.CycleType = CycleType::Time;
    m.sim.MouseX = 11, m.sim.MouseY = 12;

    InitDefaults(m);

    EXPECT_EQ(c.Ttidd, "T");
    EXPECT_EQ(c.Tford, "F");
    EXPECT_EQ(c.Myname, "N");
    EXPECT_EQ(c.CarFolder, "C");
    EXPECT_EQ(c.ConstantsFileName, "X.VAL");
    EXPECT_EQ(c.StartFolder, "/s");
    EXPECT_EQ(c.ConstantsLoadedMark, "K");
    EXPECT_EQ(c.ConstantsChanged, 1);
    EXPECT_EQ(c.VehicleMass, 1);
    EXPECT_EQ(c.FuelTankVolume, 2);
    EXPECT_EQ(c.MaxBrakeForce, 3);
    EXPECT_EQ(c.CarSpare4, 4);
    EXPECT_EQ(c.EndTime, 5);
    EXPECT_EQ(c.EndDistance, 6);
    EXPECT_EQ(c.RefMass, 7);
    EXPECT_EQ(c.SpareStartValue8, 8);
    EXPECT_EQ(c.ProgramSpare10, 'x');
    EXPECT_EQ(m.sim.CycleType, CycleType::Time);
    EXPECT_EQ(m.sim.MouseX, 11);
    EXPECT_EQ(m.sim.MouseY, 12);
}

}  // namespace
}  // namespace kravelo
