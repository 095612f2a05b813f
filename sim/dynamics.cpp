// Road slope, driving resistance, longitudinal dynamics and distance.
#include <cmath>

#include "formats/numbers.h"
#include "sim/step.h"

namespace kravelo {

void SlopeStage(Model& m) {
    SimState& s = m.sim;
    // The driver's keys move the slope in steps of 0.5 within -40 to 40 %.
    if (s.KeyCommand == 'L' || s.KeyCommand == 'l') {
        s.SlopeMode = SlopeMode::Keys;
        if (s.KeyCommand == 'L' && s.Slope < 40.0) s.Slope = s.Slope + 0.5;
        if (s.KeyCommand == 'l' && s.Slope > -40.0) s.Slope = s.Slope - 0.5;
    }
    // "F", "K" or "T" gives the slope back to the cycle.
    const char key = UpCase(s.KeyCommand);
    if (key == 'F' || key == 'K' || key == 'T') s.SlopeMode = SlopeMode::Cycle;
    // A cycle slope of 100 or more leaves the slope as it is.
    if (!KeysSetSlope(s.SlopeMode) && s.CycleSlope < 100.0) s.Slope = s.CycleSlope;
}

// The vehicle table gives the resistance of a reference car; its air part is
// scaled by the drag areas and the rest (rolling) by the masses.
void RoadLoadStage(Model& m) {
    SimState& s = m.sim;
    const Settings& c = m.cfg;
    double v = s.Speed;
    if (s.TargetSpeed > 5.0) v = s.Speed + (s.TargetSpeed - s.Speed) * s.SpeedBlend / 2.0;
    if (!std::isfinite(v)) [[unlikely]]
        StopNonFinite(m, !std::isfinite(s.Speed)         ? "Speed"
                         : !std::isfinite(s.TargetSpeed) ? "TargetSpeed"
                                                         : "SpeedBlend");
    const double r = m.svc.Tables->RoadLoad(v);
    const double a = c.RefAirDragArea * 0.638 * v * v;  // the reference car's air drag
    s.ResistanceForce = Div(m, c.AirDragArea * a, c.RefAirDragArea, "RefAirDragArea") +
                        Div(m, c.VehicleMass * (r - a), c.RefMass, "RefMass");
    s.ResistanceForce = s.ResistanceForce + c.VehicleMass * 9.81 * s.Slope / 100;
}

void DynamicsStage(Model& m) {
    SimState& s = m.sim;
    const Settings& c = m.cfg;
    s.PrevSpeed = s.Speed;
    s.DriveRpm = s.GearStageRpm;
    if (s.DriveRpm < 10.0) s.DriveRpm = 10.0;

    // Engine-side torque at the transmission stage's engine speed; a running
    // engine always pushes with at least 6 Nm.
    s.DriveTorque = Div(m, s.WheelPower, AngularSpeed(s.EngineRpm), "EngineRpm");
    if (s.EngineTorque > 8.0 && s.DriveTorque < 6.0) s.DriveTorque = 6.0;

    const double traction = AngularSpeed(s.RatioInGear) * s.DriveTorque;  // N
    s.Speed =
        s.Speed +
        Div(m, traction - s.ResistanceForce - s.BrakeForce, c.VehicleMass, "VehicleMass") * s.Dt;

    // The speed cap of the cruise modes.
    if (!SetsPowerDirectly(s.DriveMode) && s.Speed > 1.2 * s.TargetSpeed)
        s.Speed = 1.2 * s.TargetSpeed;
    // The car never stops completely (creep).
    if (s.Speed < 0.001) s.Speed = 0.001;

    // The engine speed limits the vehicle speed in the gear in use.
    s.EngineRpm = s.RatioInGear * s.Speed;
    if (s.EngineRpm > c.MaxEngineRpm) {
        s.Speed = Div(m, c.MaxEngineRpm, s.RatioInGear, "RatioInGear");
        s.EngineRpm = s.RatioInGear * s.Speed;
    }
}

// Distance and height by the trapezoid rule.
void DistanceStage(Model& m) {
    SimState& s = m.sim;
    s.MapDistance = s.MapDistance + StepDistance(s);
    s.TotalDistance = s.TotalDistance + StepDistance(s);
    s.Altitude = s.Altitude + s.Dt * s.Slope * (s.PrevSpeed + s.Speed) / 200.0;
}

}  // namespace kravelo
