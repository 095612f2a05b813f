/*
 * Records, once, which Model variable each of the snapshot file's 1050 lines holds and in which
 * Kind. The macros below build each Field from a stringized name, a Kind, a line count and a
 * captureless lambda that decays to a Ref<T> function pointer returning the variable by reference;
 * the FieldRef variant records which T it is. ForEachLine walks Fields() in order, so the snapshot
 * writer, the snapshot reader and the Python module's lookup of variables by name all take the
 * same order from kFields. The static_assert on CountLines ties the counts to kLineCount when the
 * program is built.
 */
#include "persist/snapshot_lines.h"

#include <tuple>

namespace kravelo::snapshot {
namespace {

// clang-format off

// One variable of a state struct: ONE(kind, C++ type, owner struct, name).
// The reference lambda only compiles when the variable has exactly that type.
#define ONE(kind, T, owner, name)                                                    \
    Field{#name, Kind::kind, 1,                                                      \
          FieldRef(Ref<T>([](Model& m, int) -> T& { return m.owner.name; }))}
// These wrappers differ only in Kind and T. A variable whose C++ type is not exactly T fails to
// compile in ONE's lambda, so a line is never read or written with the wrong width. A Text line is
// cut to 250 characters when it is read back.
#define TEXT(owner, name) ONE(Text, std::string, owner, name)
// A Char line holds one character; an empty line reads back as a space.
#define CHR(owner, name) ONE(Char, char, owner, name)
// A code stored as its character (sim/codes.h); a character may stand for
// any object, so the line reads and writes the code's byte.
#define CODE(owner, name)                                                            \
    Field{#name, Kind::Char, 1, FieldRef(Ref<char>([](Model& m, int) -> char& {      \
              static_assert(sizeof m.owner.name == 1);                               \
              return reinterpret_cast<char&>(m.owner.name);                          \
          }))}
// An Int line that holds no integer, or one outside the int32_t range, reads back as 0.
#define INT(owner, name) ONE(Int, int32_t, owner, name)
// A Byte line keeps the low 8 bits of a non-negative integer and gives 0 for a negative one: 300
// reads back as 44, and -5 reads back as 0.
#define BYTE(owner, name) ONE(Byte, uint8_t, owner, name)
// A Real line is written by FormatConstNumber and read by NumberOrZero, so text that is no number
// reads back as 0.0.
#define REAL(owner, name) ONE(Real, double, owner, name)

// Held value number n: HeldReal6 is held.HeldReal[6] and so on.
#define HELD(kind, T, array, n)                                                      \
    Field{#array #n, Kind::kind, 1, FieldRef(Ref<T>([](Model& m, int) -> T& {        \
              static_assert(n < std::tuple_size_v<decltype(HeldValues::array)>);     \
              return m.held.array[n];                                                \
          }))}
// HREAL(n) uses index n itself, so these macros never make a line for index 0 of a held array. In
// the same way, ARRAY's static_assert needs count+1 elements, because its element 0 is never a
// line. Each static_assert stops the build when an index runs past the end of its array.
#define HREAL(n) HELD(Real, double, HeldReal, n)
#define HINT(n) HELD(Int, int32_t, HeldInt, n)
#define HBYTE(n) HELD(Byte, uint8_t, HeldByte, n)
// The stringized names are joined, so HTEXT(5) is named "HeldText5". That exact name is what
// run[...] compares against and what variables() lists.
#define HTEXT(n) HELD(Text, std::string, HeldText, n)

// Elements 1 to count of an array indexed from 1.
#define ARRAY(kind, T, owner, name, count)                                           \
    Field{#name, Kind::kind, count, FieldRef(Ref<T>([](Model& m, int e) -> T& {      \
              static_assert(count < std::tuple_size_v<decltype(m.owner.name)>);      \
              return m.owner.name[e];                                                \
          }))}

// Columns 1 to 6 of a cycle row, stored from index 0.
#define ROW(name)                                                                    \
    Field{#name, Kind::Real, 6, FieldRef(Ref<double>([](Model& m, int e) -> double& { \
              static_assert(std::tuple_size_v<decltype(m.cyc.name)> == 6);           \
              return m.cyc.name[e - 1];                                              \
          }))}

// The entries are in line order, and the group comments give the snapshot lines that each group
// fills. SaveFlags has no reference: the reader and the writer handle it themselves, and
// StateNames leaves it out. HeldInt9 is a Word, so -1 is written as 65535 and reads back as 65535.
// The reader picks the lines for decimal-comma conversion by line number: up to 314, and 443 to
// 450, which are the HBYTE and HINT entries after SpareBytes. Moving an entry therefore moves it
// into or out of that treatment, and older files then load into other variables.
constexpr Field kFields[] = {
    // 1-28
    TEXT(disp, SnapshotHeading), TEXT(disp, CarModelName), TEXT(cfg, StartFolder),
    CHR(sim, SpecialFlag),
    INT(sim, LoopIndex),
    HREAL(1),
    HINT(1), HINT(2), HINT(3), HINT(4), HINT(5), HINT(6), HINT(7),
    REAL(rec, ResultEnergy), HREAL(2), HREAL(3), HREAL(4),
    HTEXT(1), HTEXT(2),
    CODE(sim, RunState),
    REAL(cfg, ProgramSpare4),
    Field{"SaveFlags", Kind::SaveFlags, 1, FieldRef()},
    INT(sim, StepCount),
    HREAL(5), REAL(sim, SpeedBlend),
    TEXT(cfg, Myname),
    CHR(cfg, ProgramSpare10),
    BYTE(cfg, ConstantsChanged),
    // 29-37
    REAL(sim, CycleTime), HREAL(6), REAL(sim, CycleTimeMark), REAL(sim, SimTime),
    REAL(sim, HoldUntil), REAL(sim, Dt), REAL(sim, ClockNow), REAL(sim, ClockPrev),
    ONE(PausedChar, uint8_t, sim, Paused),
    // 38-55
    REAL(sim, MapDistance), HREAL(7), REAL(sim, MapDistanceMark), REAL(sim, TotalDistance),
    REAL(held, HeldDistance), REAL(sim, Altitude), REAL(sim, SpareStartValue), HREAL(8),
    CHR(sim, GearStageRan), CHR(held, HeldChar1),
    REAL(cfg, SpareStartValue9), REAL(cfg, SpareStartValue10), HREAL(9), HREAL(10), HREAL(11),
    HREAL(12), HREAL(13), REAL(cfg, CarSpare8),
    // 56-80
    INT(sim, ModeCode), INT(sim, PrevModeCode), HINT(8),
    CODE(sim, DriveMode), CODE(sim, SlopeMode), CODE(sim, TimeMode), CHR(sim, SpareMode),
    CODE(sim, CycleType), CHR(held, HeldChar2),
    INT(sim, CruiseSteps), INT(sim, BrakeSteps),
    Field{"HeldInt9", Kind::Word, 1,
          FieldRef(Ref<int32_t>([](Model& m, int) -> int32_t& { return m.held.HeldInt[9]; }))},
    CHR(sim, ResistanceOffsetMode),
    HREAL(14),
    HINT(10), HINT(11), HINT(12), HINT(13), HINT(14), HINT(15), HINT(16), HINT(17),
    REAL(disp, AverageConsumption),
    HINT(18),
    HREAL(15),
    // 81-98
    TEXT(cfg, ConstantsFileName), TEXT(cfg, CarFolder), TEXT(cfg, Mussfil), TEXT(cfg, Ttidd),
    TEXT(cfg, Tkarta), TEXT(cfg, SpareFile1), TEXT(cfg, Tforb), TEXT(cfg, SpareFile2),
    TEXT(cfg, Tford), TEXT(cfg, SpareFile4), TEXT(cfg, SpareFile3), TEXT(cfg, Tvx),
    TEXT(cfg, Tresultat), TEXT(cfg, Tresultatp),
    CODE(rec, ResultState), CODE(rec, ResultStateP),
    HTEXT(3),
    TEXT(cfg, SaveFileName),
    // 99-134
    REAL(cfg, MaxDemandCurrent), REAL(cfg, AltMaxDemandCurrent), REAL(cfg, MaxEngineRpm),
    REAL(sim, MaxDemandCurrentInUse), REAL(cfg, VehicleMass), REAL(cfg, RefMass),
    REAL(cfg, AirDragArea), REAL(cfg, CarSpare4), REAL(cfg, CarSpare5),
    REAL(cfg, FuelTankVolume), REAL(cfg, CarSpare7), REAL(cfg, CarSpare13),
    REAL(cfg, CarSpare14), REAL(cfg, EndTime), REAL(cfg, EndDistance),
    REAL(cfg, MaxBrakeForce), REAL(sim, ResistanceOffset), REAL(cfg, RefAirDragArea),
    REAL(cfg, ProgramSpare6), HREAL(16), HREAL(17), REAL(cfg, ThrottleStepInterval),
    REAL(sim, ThrottleStepClock), REAL(sim, CycleRowStartShown), REAL(sim, CycleSpeedDemand),
    REAL(sim, CycleSlope), REAL(sim, CycleModeValue), REAL(sim, CycleDt),
    REAL(sim, PrevCycleCurve), REAL(sim, RowStart), REAL(sim, RowSpeed), REAL(sim, RowSlope),
    REAL(sim, RowMode), REAL(sim, RowDt), REAL(sim, RowCurve), REAL(sim, NextRowStart),
    // 135-149
    ROW(CycleRowAhead),
    ROW(CycleRowInEffect),
    ONE(SkippedText, std::string, cyc, CycleOpenName),
    ONE(StreamByte, uint8_t, sim, SecondaryTotalsOn),
    Field{"HeldByte1", Kind::StreamByte, 1,
          FieldRef(Ref<uint8_t>([](Model& m, int) -> uint8_t& { return m.held.HeldByte[1]; }))},
    // 150-175
    REAL(sim, Slope), HREAL(18), REAL(sim, EngineCurrent), HREAL(19), REAL(sim, NominalVoltage),
    HREAL(20), REAL(sim, DriveRpm), REAL(sim, DriveTorque), HREAL(21), HREAL(22), HREAL(23),
    HREAL(24), HREAL(25), HREAL(26), REAL(sim, EngineRpm), REAL(sim, EngineTorque),
    REAL(sim, RatioInGear), REAL(sim, EnginePower), REAL(sim, FullLoadTorque),
    INT(sim, LookupKeyRpm), INT(sim, LookupKeyTorque), HINT(19), INT(sim, EfficiencyMilli),
    INT(sim, CoFactorMilli), INT(sim, NoxFactorMilli), INT(sim, HcFactorMilli),
    // 176-218
    REAL(sim, TorqueAxisScale), REAL(sim, DemandCurrent), HREAL(27), HREAL(28), HREAL(29),
    REAL(sim, GearStageRpm), REAL(held, HeldMel), HREAL(30), REAL(sim, WheelPower),
    REAL(cfg, CarSpare11), HREAL(31), HREAL(32), HREAL(33), HREAL(34), HREAL(35), HREAL(36),
    HREAL(37), REAL(cfg, AuxPower), REAL(held, HeldPregCurrent), HREAL(38), HREAL(39),
    HREAL(40), HREAL(41), HREAL(42), REAL(held, HeldIaba), HREAL(43), HREAL(44), HREAL(45),
    HREAL(46), HREAL(47), HREAL(48), HREAL(49), HREAL(50), REAL(held, HeldIla), HREAL(51),
    HREAL(52), HREAL(53), HREAL(54), HREAL(55), HREAL(56), REAL(sim, FuelLeft),
    REAL(sim, FuelFlow), REAL(sim, EngineEfficiency),
    // 219-242
    CHR(cfg, StopOnEmptyTank),
    REAL(cfg, FuelHeatingValue), REAL(cfg, FuelDensity), REAL(sim, TargetSpeed),
    REAL(sim, CycleRowSpeedShown), REAL(sim, SavedTargetSpeed), REAL(sim, Speed),
    REAL(sim, PrevSpeed), HREAL(57), REAL(sim, ResistanceForce), HREAL(58),
    REAL(sim, BrakeForce), HREAL(59), HREAL(60), REAL(sim, CoTotal), REAL(sim, NoxTotal),
    REAL(sim, HcTotal), REAL(sim, CoTotalPrev), REAL(sim, NoxTotalPrev), REAL(sim, HcTotalPrev),
    REAL(sim, CoTotalB), REAL(sim, NoxTotalB), REAL(sim, HcTotalB),
    BYTE(sim, Gear),
    // 243-314
    ARRAY(Real, double, sim, UpshiftSpeed, 10),
    ARRAY(Real, double, sim, DownshiftSpeed, 10),
    ARRAY(Real, double, sim, GearEfficiencyA, 10),
    ARRAY(Real, double, sim, GearRatio, 10),
    ARRAY(Real, double, sim, GearEfficiencyB, 10),
    INT(sim, GearMode),
    TEXT(cfg, PanelText), HTEXT(4),
    INT(sim, MapPointX), INT(sim, MapPointY),
    REAL(sim, TorqueAxisMax),
    CHR(sim, KeyCommand), CHR(cfg, ProgramSpare7),
    INT(sim, RoadHeadingInt), INT(sim, LateralOffset), INT(sim, SteeringPos),
    REAL(sim, RoadHeading),
    CHR(cfg, RoadCurvesOn),
    INT(sim, HeadingError), INT(disp, OncomingX), INT(disp, OncomingY), INT(disp, RoadDepth),
    INT(disp, RoadFarX), INT(disp, RoadMidX), INT(disp, RoadsideTenths),
    HTEXT(5), TEXT(disp, RoadsidePictureName),
    // 315-1050
    ARRAY(Byte, uint8_t, disp, SpareBytes, 128),
    HBYTE(2), HBYTE(3), HINT(20), HINT(21), HINT(22), HINT(23), HINT(24), HINT(25),
    ARRAY(Int, int32_t, sim, CycleMarksA, 100),
    ARRAY(Int, int32_t, sim, CycleMarksB, 100),
    ARRAY(Int, int32_t, sim, RoadsideMarks, 100),
    ARRAY(Int, int32_t, held, HeldTableD, 100),
    ARRAY(Int, int32_t, held, HeldTableE, 100),
    ARRAY(Int, int32_t, disp, OncomingArmed, 100),
};

// clang-format on
#undef ONE
#undef TEXT
#undef CHR
#undef INT
#undef BYTE
#undef REAL
#undef HELD
#undef HREAL
#undef HINT
#undef HBYTE
#undef HTEXT
#undef ARRAY
#undef ROW

constexpr int CountLines() {
    int n = 0;
    for (const Field& f : kFields) n += f.count;
    return n;
}
// Adding, dropping or resizing an entry without changing kLineCount stops the build, because the
// file has a fixed number of lines.
static_assert(CountLines() == kLineCount);

}  // namespace

// The span views the static constexpr array, so it stays valid for the whole program and callers
// may keep it.
std::span<const Field> Fields() {
    return kFields;
}

}  // namespace kravelo::snapshot
