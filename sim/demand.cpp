// The driver's demand: throttle and cruise-control commands, mouse driving,
// the cycle's throttle modes, the cruise control and the brake.
#include <string_view>

#include "formats/numbers.h"
#include "sim/cycle_steering.h"
#include "sim/demand_commands.h"
#include "sim/step.h"

namespace kravelo {
namespace {

bool OneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// The commands of the key set: throttle, cruise target, brake and quit.
void KeySetCommand(Model& m) {
    SimState& s = m.sim;
    const Settings& c = m.cfg;
    const char key = s.KeyCommand;

    s.SavedDriveMode = s.DriveMode;
    if (key != '0') s.DriveMode = static_cast<DriveMode>(UpCase(key));

    if (key == '>') s.TargetSpeed = s.TargetSpeed + 1;
    if (key == '<') s.TargetSpeed = s.TargetSpeed - 1;

    // Throttle steps of 1/24 of the maximum, at most one per interval of
    // simulated time; the account moves by whole intervals, so it catches up
    // after a long pause.
    const double throttleStep = 5.0 * c.MaxDemandCurrent;
    bool stepAllowed = true;
    if (!(c.ThrottleStepInterval < 0.001)) {
        stepAllowed = s.SimTime > s.ThrottleStepClock + c.ThrottleStepInterval;
        if (stepAllowed) s.ThrottleStepClock = s.ThrottleStepClock + c.ThrottleStepInterval;
    }
    if (stepAllowed) {
        if (key == 'I') s.WheelPower = s.WheelPower + throttleStep;
        if (key == 'i') s.WheelPower = s.WheelPower - throttleStep;
    }

    if (key == 'P') s.WheelPower = s.WheelPower + 500;
    if (key == 'p') s.WheelPower = s.WheelPower - 500;
    if (key == 'Q') m.cfg.EndTime = s.SimTime - 1;

    if (s.TargetSpeed > 50) s.TargetSpeed = 50;
    if (s.TargetSpeed < 0.01) s.TargetSpeed = 0.01;
    const double maxPower = s.NominalVoltage * c.MaxDemandCurrent;
    if (s.WheelPower > maxPower) s.WheelPower = maxPower;
    if (s.WheelPower < 0.005) s.WheelPower = 0.005;

    if (key == '0') s.WheelPower = 0.5;
    s.DemandCurrent = Div(m, s.WheelPower, s.NominalVoltage, "NominalVoltage");
    // "Q" and "q" leave the mode as it was.
    if (s.DriveMode == DriveMode::Quit) s.DriveMode = s.SavedDriveMode;
}

// Mouse driving: above y = 125 the pointer height is the power demand (full
// power at the top edge), below it the brake (full brake from 250 down).
void MouseDriving(Model& m) {
    SimState& s = m.sim;
    const Settings& c = m.cfg;
    s.BrakeForce = 0;
    if (s.MouseY < 125) {
        s.DemandCurrent = c.MaxDemandCurrent - s.MouseY * c.MaxDemandCurrent / 125;
        s.WheelPower = s.NominalVoltage * s.DemandCurrent;
    } else {
        if (s.MouseY > 250) s.MouseY = 250;
        s.DemandCurrent = 0;
        s.WheelPower = 0;
        s.EnginePower = 0;
        s.BrakeForce = c.MaxBrakeForce - (250 - s.MouseY) * c.MaxBrakeForce / 125;
        if (s.BrakeForce > c.MaxBrakeForce) s.BrakeForce = c.MaxBrakeForce;
    }
    if (UpCase(c.RoadCurvesOn) == 'J') MouseSteering(m);
}

// Feed-forward estimate of the wheel power that brings the car to
// TargetSpeed within the response time, with the vehicle table's resistance.
void CruiseControl(Model& m) {
    SimState& s = m.sim;
    const Settings& c = m.cfg;
    const double sum = s.Speed + s.TargetSpeed;
    CheckLookupArgument(m, sum, "Speed + TargetSpeed");
    s.CruiseResistance = m.svc.Tables->RoadLoad(sum / 2.0) + c.VehicleMass * 9.81 * s.Slope / 100;
    if (s.ResistanceOffsetMode == 'K') {
        const double speedFactor = Div(m, (s.Speed - 2.8) * 0.73, s.Speed + 20.8, "Speed + 20.8");
        s.CruiseResistance = s.CruiseResistance - s.ResistanceOffset * (speedFactor + 1);
    } else {
        s.CruiseResistance = s.CruiseResistance - s.ResistanceOffset;
    }
    s.CruiseResistance = s.CruiseResistance - sum * c.RefAirDragArea * sum / 4.0;
    const double responseTime = s.Dt > 0.5 ? s.CruiseSteps * s.Dt : s.CruiseSteps * 0.5;
    s.WheelPower = (Div(m, c.VehicleMass, responseTime, "CruiseSteps") * (s.TargetSpeed - s.Speed) +
                    s.CruiseResistance) *
                   sum / 2.0;
    if (s.WheelPower < 5.0) s.WheelPower = 5.0;
}

}  // namespace

void FirstCommands(Model& m) {
    SimState& s = m.sim;
    if (UpCase(s.KeyCommand) == 'Q') m.cfg.EndTime = s.SimTime - 1;
    if (s.KeyCommand == '8') s.KeyCommand = 'I';
    if (s.KeyCommand == '2') s.KeyCommand = 'i';
    if (s.StepCount > 2 && s.KeyCommand == ' ') s.DriveMode = DriveMode::Cycle;
    if (UpCase(s.KeyCommand) == 'M') s.DriveMode = DriveMode::Mouse;
}

void DemandStage(Model& m) {
    SimState& s = m.sim;
    s.SpeedBlend = 1.0;
    if (OneOf(s.KeyCommand, "0<>IPQipq")) KeySetCommand(m);
    using enum DriveMode;
    if (OneOf(UpCase(s.KeyCommand), "FKT")) s.DriveMode = Cycle;
    if (s.DriveMode == Mouse) MouseDriving(m);
    if (!OneOf(s.DriveMode, {TargetDown, TargetUp, CycleThrottle, CyclePower}))
        s.TargetSpeed = s.CycleSpeedDemand;
    if (OneOf(s.DriveMode, {KeyThrottle, CycleThrottle, KeyPower, CyclePower})) {
        s.TargetSpeed = 0;
        if (s.DriveMode == CycleThrottle) s.DemandCurrent = s.CycleSpeedDemand;
        if (s.DriveMode == CyclePower) s.WheelPower = 1000 * s.CycleSpeedDemand;
        if (s.DriveMode == KeyPower || s.DriveMode == CyclePower)
            s.DemandCurrent = Div(m, s.WheelPower, s.NominalVoltage, "NominalVoltage");
        if (s.DriveMode == KeyThrottle || s.DriveMode == CycleThrottle)
            s.WheelPower = s.NominalVoltage * s.DemandCurrent;
    }
    if (!SetsPowerDirectly(s.DriveMode)) CruiseControl(m);
    const double maxPower = s.NominalVoltage * m.cfg.MaxDemandCurrent;
    if (s.WheelPower > maxPower) s.WheelPower = maxPower;
    s.DemandCurrent = Div(m, s.WheelPower, s.NominalVoltage, "NominalVoltage");
}

void BrakeStage(Model& m) {
    SimState& s = m.sim;
    const double maxBrake = m.cfg.MaxBrakeForce;
    const auto key = static_cast<unsigned char>(s.KeyCommand);
    if (key >= 0x31 && key <= 0x7A) s.BrakeForce = 0;
    if (s.KeyCommand == '0') s.BrakeForce = s.BrakeForce + maxBrake / 10.0;
    if (!SetsPowerDirectly(s.DriveMode)) {
        // Cruise brake: slow down to TargetSpeed within BrakeSteps steps.
        s.BrakeForce = 0;
        if (s.Speed > 1.1 * s.TargetSpeed)
            s.BrakeForce = Div(m, (s.Speed - s.TargetSpeed) * m.cfg.VehicleMass,
                               s.BrakeSteps * s.Dt, "BrakeSteps") -
                           s.ResistanceForce;
    }
    if (s.BrakeForce < 0) s.BrakeForce = 0;
    if (s.BrakeForce > maxBrake) s.BrakeForce = maxBrake;
}

}  // namespace kravelo
