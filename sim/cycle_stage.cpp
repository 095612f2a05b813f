// The drive cycle stage, the first stage of every step: the first commands,
// the steering, the row in effect of the time or distance cycle with its mode
// code, the gear codes and the road curves.
#include <string>
#include <string_view>

#include "formats/numbers.h"
#include "sim/cycle_steering.h"
#include "sim/demand_commands.h"
#include "sim/step.h"

namespace kravelo {
namespace {

// What differs between following the distance cycle and the time cycle.
struct CycleBranch {
    bool distance;                                    // the distance cycle ("map")
    const std::string& file;                          // Tkarta or Ttidd
    double& position;                                 // MapDistance or CycleTime
    double& mark;                                     // MapDistanceMark or CycleTimeMark
    double fallback;                                  // TotalDistance or SimTime
    std::initializer_list<DriveMode> driveModesKept;  // modes that keep CycleSpeedDemand
    std::initializer_list<TimeMode> timeModesKept;    // modes that keep CycleDt
    CycleType otherType;                              // the cycle type a code 20 switches to
    const std::string& otherFile;
    const double& otherPosition;
};

// Mark codes above 999: the hundreds (rounded) choose the table and the
// action, the last two digits the entry.
void SetMarks(SimState& s) {
    const double group = RoundEven(s.RowMode / 100);
    const int32_t entry = RoundI32(s.RowMode) % 100;
    if (entry < 0 || entry > 100) return;
    if (group == 10) {
        if (s.CycleMarksA[entry] < 2) s.CycleMarksA[entry] = 1;
    } else if (group == 20) {
        s.CycleMarksA[entry] = 0;
    } else if (group == 11) {
        s.CycleMarksB[entry] = 1;
    } else if (group == 21) {
        s.CycleMarksB[entry] = 0;
    } else if (group == 12) {
        if (s.RoadsideMarks[entry] == 0) s.RoadsideMarks[entry] = 1;
    } else if (group == 22) {
        s.RoadsideMarks[entry] = 0;
    } else if (group == 90) {
        s.RoadsideMarks[0] = entry;  // a picture number
    } else if (group == 91) {
        s.RoadsideMarks[0] = 0;
    }
}

void FollowCycle(Model& m, const CycleBranch& b) {
    SimState& s = m.sim;
    const bool readRow = b.distance ? (s.StepCount < 2 || b.position >= s.NextRowStart)
                                    : b.position >= s.NextRowStart;
    if (readRow) m.svc.Cycle->ReadCycleRow(m, b.file, b.position);

    s.CycleRowStartShown = s.RowStart;
    s.CycleRowSpeedShown = s.RowSpeed;
    // Speed and slope are taken with the previous step's mode code.
    if (!OneOf(s.DriveMode, b.driveModesKept) && s.ModeCode != kCodeHold)
        s.CycleSpeedDemand = s.RowSpeed;
    if (!KeysSetSlope(s.SlopeMode) && s.ModeCode != kCodeHold) s.CycleSlope = s.RowSlope;
    if (s.SimTime >= s.HoldUntil && s.RowMode < 999) s.CycleModeValue = s.RowMode;
    s.ModeCode = RoundI32(s.CycleModeValue);
    if (s.RowMode > 999) SetMarks(s);
    if (!OneOf(s.TimeMode, b.timeModesKept) && s.ModeCode != kCodeHold && s.ModeCode != kCodeJump)
        s.CycleDt = s.RowDt;

    if (s.ModeCode == s.PrevModeCode) return;
    switch (s.ModeCode) {
        case kCodeMarkPosition:
            b.mark = s.CycleRowStartShown;
            break;
        case kCodeReturn:
            b.position = RoundI32(s.RowDt) == 11 ? b.mark : b.fallback;
            break;
        case kCodeJump:
            b.position = s.RowDt;
            break;
        case kCodeSwitchCycle:
            // Switch to the other cycle and read it from its first row up to
            // its own position.
            s.CycleType = b.otherType;
            m.cyc.CycleRowAhead[0] = 0;
            m.svc.Cycle->ReadCycleRow(m, b.otherFile, b.otherPosition);
            s.ModeCode = 0;
            m.cyc.CycleRowAhead[3] = 0;
            m.cyc.CycleRowInEffect[3] = 0;
            break;
        default:
            break;
    }
}

// Actions of a mode code, once, in the step in which the code takes effect.
void ModeActions(SimState& s) {
    if (s.ModeCode == s.PrevModeCode) return;
    using enum DriveMode;
    if (s.ModeCode == kCodeHold) s.HoldUntil = s.RowDt + s.SimTime;
    if (s.PrevModeCode != kCodeHold) s.SavedTargetSpeed = s.TargetSpeed;
    if (s.ModeCode == kCodeDriveByCycle && OneOf(s.DriveMode, {CycleThrottle, CyclePower}))
        s.DriveMode = Cycle;
    if (s.ModeCode == kCodeCycleThrottle && OneOf(s.DriveMode, {Cycle, CyclePower}))
        s.DriveMode = CycleThrottle;
    if (s.ModeCode == kCodeCyclePower && OneOf(s.DriveMode, {Cycle, CycleThrottle}))
        s.DriveMode = CyclePower;
    if (s.ModeCode == kCodeSpecial) s.SpecialFlag = 's';
    // Codes 35 to 45 tune the cruise control, 46 to 54 its braking.
    const double group = RoundEven(s.ModeCode / 10.0);
    if (group == 4) {
        s.CruiseSteps = s.ModeCode - 40;
        if (s.CruiseSteps < 1) s.CruiseSteps = 1;
    }
    if (group == 5) {
        s.BrakeSteps = s.ModeCode - 50;
        if (s.BrakeSteps < 1) s.BrakeSteps = 1;
    }
}

// Gear codes act in every step of their row, unless the driver or the
// cycle's throttle column controls the engine.
void GearCodes(SimState& s) {
    using enum DriveMode;
    if (OneOf(s.DriveMode,
              {TargetDown, TargetUp, KeyThrottle, CycleThrottle, KeyPower, CyclePower}))
        return;
    if (s.ModeCode >= kCodeFirstGear && s.ModeCode <= kCodeLastGear) {
        s.GearMode = kGearManual;
        s.Gear = static_cast<uint8_t>(s.ModeCode - 100);
    }
    if (s.ModeCode == kCodeAutomaticGears) s.GearMode = kGearAutomatic;
}

}  // namespace

void CycleStage(Model& m) {
    SimState& s = m.sim;
    s.CoTotalPrev = s.CoTotal;
    s.NoxTotalPrev = s.NoxTotal;
    s.HcTotalPrev = s.HcTotal;
    FirstCommands(m);
    SteerAndDrift(m);
    s.MaxDemandCurrentInUse =
        s.GearStageRan == '+' ? m.cfg.AltMaxDemandCurrent : m.cfg.MaxDemandCurrent;

    using enum DriveMode;
    if (s.CycleType == CycleType::Distance)
        FollowCycle(m, {true,
                        m.cfg.Tkarta,
                        s.MapDistance,
                        s.MapDistanceMark,
                        s.TotalDistance,
                        {TargetDown, TargetUp, KeyThrottle, KeyPower},
                        {TimeMode::Fixed},
                        CycleType::Time,
                        m.cfg.Ttidd,
                        s.CycleTime});
    // Tested after the distance branch: a switch to the time cycle made there
    // goes on here in the same step.
    if (s.CycleType == CycleType::Time)
        FollowCycle(m, {false,
                        m.cfg.Ttidd,
                        s.CycleTime,
                        s.CycleTimeMark,
                        s.SimTime,
                        {TargetDown, TargetUp, KeyThrottle, KeyPower},
                        {TimeMode::Fixed, TimeMode::RealTime},
                        CycleType::Distance,
                        m.cfg.Tkarta,
                        s.MapDistance});

    ModeActions(s);
    GearCodes(s);
    FollowRoadCurves(m);
    s.PrevCycleCurve = s.RowCurve;
    if (s.ModeCode == kCodeHold && s.SimTime >= s.HoldUntil)
        s.CycleSpeedDemand = s.SavedTargetSpeed;
    if (s.KeyCommand == 's') s.SpecialFlag = 's';
    // Every mode action runs once, in the step in which its code takes effect.
    s.PrevModeCode = s.ModeCode;
}

}  // namespace kravelo
