// Helpers for the report tests: a model moved step by step the way the
// simulation step leaves it, each step recorded into a history.
#pragma once

#include <cstdint>

#include "report/report.h"
#include "sim/state.h"

namespace kravelo::test {

// What one step leaves behind.
struct StepValues {
    double dt = 0.5;         // s
    double speed = 0;        // m/s at the end of the step
    double targetSpeed = 0;  // m/s
    double fuelFlow = 0;     // l/s
    double efficiency = 0;   // %
    int gear = 1;
    double wheelPower = 0;           // W
    double brakeForce = 0;           // N
    double resistance = 0;           // N
    double engineCurrent = 0;        // A (x 120 V = W)
    double co = 0, nox = 0, hc = 0;  // g emitted in the step
    double slope = 0;                // %
    int mapX = 0, mapY = 0;
};

// A run at START, with values that are not zero so that differences show.
inline Model StartedModel() {
    Model m;
    m.sim.SimTime = 10;
    m.sim.TotalDistance = 100;
    m.sim.FuelLeft = 40;
    m.sim.CoTotal = 5;
    m.sim.NoxTotal = 1;
    m.sim.HcTotal = 2;
    m.sim.Speed = 0.001;
    m.sim.NominalVoltage = 120;
    return m;
}

// Moves the model by one step as the simulation would, then records it.
inline void RecordStep(RunHistory& h, Model& m, const StepValues& v) {
    SimState& s = m.sim;
    s.PrevSpeed = s.Speed;
    s.Speed = v.speed;
    s.Dt = v.dt;
    s.SimTime += v.dt;
    const double d = (s.PrevSpeed + s.Speed) * s.Dt / 2.0;
    s.TotalDistance += d;
    s.MapDistance += d;
    s.Slope = v.slope;
    s.Altitude += s.Dt * s.Slope * (s.PrevSpeed + s.Speed) / 200.0;
    s.TargetSpeed = v.targetSpeed;
    s.FuelFlow = v.fuelFlow;
    s.FuelLeft -= v.fuelFlow * v.dt;
    s.EngineEfficiency = v.efficiency;
    s.Gear = static_cast<uint8_t>(v.gear);
    s.WheelPower = v.wheelPower;
    s.BrakeForce = v.brakeForce;
    s.ResistanceForce = v.resistance;
    s.EngineCurrent = v.engineCurrent;
    s.NominalVoltage = 120;
    s.CoTotal += v.co;
    s.NoxTotal += v.nox;
    s.HcTotal += v.hc;
    s.MapPointX = v.mapX;
    s.MapPointY = v.mapY;
    h.Record(m);
}

}  // namespace kravelo::test
