// One simulation step: the stages in their fixed order, the tank and the map
// point.
#include "sim/step.h"

#include <string>

#include "formats/numbers.h"
#include "sim/step_detail.h"

namespace kravelo {

bool RunEnded(const Model& m) {
    return m.sim.ModeCode == kCodeEnd || m.sim.SimTime >= m.cfg.EndTime ||
           m.sim.TotalDistance >= m.cfg.EndDistance;
}

void CheckDivisor(Model& m, double divisor, const char* divisorName) {
    if (divisor != 0) return;
    if (!m.sim.ZeroDivisorNoticed) {
        m.sim.ZeroDivisorNoticed = true;
        if (m.svc.Notice)
            m.svc.Notice(std::string("Division med noll: ") + divisorName +
                         " är 0. Kvoten räknas som 0.");
    }
}

// Clutch out, engine off: the engine gives no torque and takes no fuel; the
// gear, the engine speed, the engine power and the emission totals stay.
static void Declutch(SimState& s) {
    s.EngineTorque = 0;
    s.FuelFlow = 0;
    s.WheelPower = 0;
    s.EngineCurrent = 0;
    s.DemandCurrent = 0;
}

void SimulationStep(Model& m) {
    SimState& s = m.sim;

    CycleStage(m);    // commands, steering, the drive cycle row and its mode codes
    AdvanceClock(m);  // this step's Dt; SimTime and CycleTime move on
    SlopeStage(m);    // the road slope from the keys or the cycle
    DemandStage(m);   // drive mode, target speed, power demand at the wheels

    if (UpCase(s.KeyCommand) == 'C') {
        Declutch(s);  // a declutched step has no gear stage and emits nothing
    } else {
        TransmissionStage(m);        // gear, engine speed, engine power and torque
        EngineStage(m);              // full-load limit, efficiency, fuel flow
        EmissionStage(m, Gas::CO);   // CO at this operating point
        EmissionStage(m, Gas::NOx);  // NOx likewise
        EmissionStage(m, Gas::HC);   // HC likewise
    }

    RoadLoadStage(m);  // rolling, air and slope resistance
    BrakeStage(m);     // brake force
    DynamicsStage(m);  // new speed and engine speed
    DistanceStage(m);  // distance and height
    EngineStage(m);    // power and fuel flow at the engine speed after the dynamics

    s.FuelLeft = s.FuelLeft - s.FuelFlow * s.Dt;  // the tank, with the last fuel flow
    s.SpareStartValue = 100.0;
    s.NominalVoltage = 120.0;

    PlaceMapPoint(m);  // the operating point on the efficiency map; no axis search here
}

}  // namespace kravelo
