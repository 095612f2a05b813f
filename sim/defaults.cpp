// Start values of the settings and of the whole state.
//
// A setting without a start value keeps what it holds (zero, NUL or empty
// from program load until the constants file is first read). Everything
// else, settings and state alike, gets its start value here in one pass.
#include "sim/defaults.h"

namespace kravelo {

namespace {

void DefaultSettings(Settings& c, double fuelTankVolume, SimState& s) {
    // Car constants. VehicleMass, FuelTankVolume, MaxBrakeForce and the spares
    // have no start value.
    c.MaxDemandCurrent = 0;
    c.AltMaxDemandCurrent = 0;
    c.AuxPower = 0;
    c.AirDragArea = 0;
    c.FuelHeatingValue = 8.74;  // kWh per litre
    c.FuelDensity = 0.75;       // kg per litre
    c.MaxEngineRpm = 7000;

    // Program constants. EndTime, EndDistance, CycleType and ProgramSpare10
    // have no start value.
    c.ProgramSpare4 = 1.0;
    c.SaveFlags = {'0', '1', '1', '1'};
    c.SaveFlagsLen = 4;
    c.ProgramSpare6 = 1.0;
    c.ProgramSpare7 = 'J';
    c.StopOnEmptyTank = 'N';
    c.RoadCurvesOn = 'N';

    // Values of the tables' "Const" sections (RefMass has no start value).
    c.RefAirDragArea = 0;
    c.ThrottleStepInterval = 0;

    // Initial values of a run and the modes, which live in the state. A full
    // tank to begin with.
    s.SimTime = 0;
    s.CycleTime = 0;
    s.TotalDistance = -1;
    s.MapDistance = -1;
    s.SpareStartValue = 0.01;
    s.FuelLeft = fuelTankVolume;
    s.Speed = 0;
    s.DriveMode = DriveMode::Cycle;
    s.TimeMode = TimeMode::Cycle;
    s.Dt = 1.0;
    s.GearMode = kGearAutomatic;
}

void DefaultState(SimState& s) {
    // Run control.
    s.RunState = RunState::DashboardDue;
    s.StepCount = 0;
    s.KeyCommand = ' ';
    s.Paused = 0;
    s.LoopIndex = 100;

    // Time and position (the values from the constants file are set above).
    s.ClockNow = 0;
    s.ClockPrev = 0;
    s.Altitude = 0;

    // Motion.
    s.PrevSpeed = 0;
    s.TargetSpeed = 0;
    s.SavedTargetSpeed = 0;

    // Drive cycle.
    s.RowStart = 0;
    s.RowSpeed = 0;
    s.RowSlope = 0;
    s.RowMode = 0;
    s.RowDt = 1.0;
    s.RowCurve = 0;
    s.NextRowStart = 0.01;
    s.CycleRowStartShown = 0;
    s.CycleRowSpeedShown = 0;
    s.CycleSpeedDemand = 0;
    s.CycleSlope = 0;
    s.CycleModeValue = 0;
    s.ModeCode = 0;
    s.PrevModeCode = 0;
    s.CycleDt = 1.0;
    s.HoldUntil = 0;
    s.CycleTimeMark = 0;
    s.MapDistanceMark = 0;
    s.CycleMarksA.fill(0);
    s.CycleMarksB.fill(0);
    s.RoadsideMarks.fill(0);
    s.SpecialFlag = 0;

    // Road and steering.
    s.Slope = 0;
    s.SlopeMode = SlopeMode::Cycle;
    s.SteeringPos = 0;
    s.RoadHeading = 0;
    s.RoadHeadingInt = 0;
    s.HeadingError = 1;
    s.LateralOffset = 0;
    s.CurveStartDistance = 0;
    s.PrevCycleCurve = 0;

    // Driver demand and brake.
    s.SavedDriveMode = DriveMode{};
    s.WheelPower = 0;
    s.DemandCurrent = 0;
    s.NominalVoltage = 120.0;
    s.BrakeForce = 0;
    s.ThrottleStepClock = 0;
    s.CruiseSteps = 1;
    s.BrakeSteps = 1;
    s.SpeedBlend = 1.0;
    s.CruiseResistance = 0;
    s.ResistanceOffset = 0;
    s.ResistanceOffsetMode = 0;

    // Transmission and engine.
    s.Gear = 0;
    s.UpshiftSpeed.fill(0);
    s.DownshiftSpeed.fill(0);
    s.GearEfficiencyA.fill(0);
    s.GearRatio.fill(0);
    s.GearEfficiencyB.fill(0);
    s.RatioInGear = 0;
    s.GearStageRpm = 0;
    s.GearStageRan = '0';
    s.MaxDemandCurrentInUse = 0;
    s.EngineRpm = 0;
    s.EngineTorque = 0;
    s.EnginePower = 0;
    s.EngineCurrent = 0;
    s.FullLoadTorque = 0;
    s.EngineEfficiency = 0;
    s.DriveRpm = 0;
    s.DriveTorque = 0;

    // Fuel and emissions.
    s.FuelFlow = 0;
    s.CoTotal = s.NoxTotal = s.HcTotal = 0;
    s.CoTotalPrev = s.NoxTotalPrev = s.HcTotalPrev = 0;
    s.CoFactorMilli = s.NoxFactorMilli = s.HcFactorMilli = 0;
    s.CoTotalB = s.NoxTotalB = s.HcTotalB = 0;
    s.SecondaryTotalsOn = 0;
    s.LookupKeyRpm = s.LookupKeyTorque = s.EfficiencyMilli = 0;

    // Road load and efficiency map.
    s.ResistanceForce = 0;
    s.TorqueAxisMax = 0;
    s.TorqueAxisScale = 0;
    s.MapPointX = 0;
    s.MapPointY = 0;

    // No gear table read yet, no zero-divisor notice given yet.
    s.GearTableLoaded = false;
    s.ZeroDivisorNoticed = false;
}

}  // namespace

void InitDefaults(Model& m) {
    DefaultSettings(m.cfg, m.cfg.FuelTankVolume, m.sim);
    DefaultState(m.sim);

    // The cycle reader's two rows: the row ahead has key 0 and speed 1.0.
    m.cyc.CycleRowAhead = {0, 1.0, 0, 0, 0, 0};
    m.cyc.CycleRowInEffect.fill(0);

    m.rec.ResultEnergy = 0;

    m.disp.AverageConsumption = 0;
    m.disp.OncomingArmed.fill(0);

    // Values that only a snapshot changes.
    m.held = HeldValues{};
    m.held.HeldReal[13] = 50.0;
    m.held.HeldReal[16] = 120.0;
    m.held.HeldReal[46] = 120.0;
    m.held.HeldChar1 = '0';
}

}  // namespace kravelo
