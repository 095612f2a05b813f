// The engine: full-load limit, power, efficiency and fuel flow; the three
// emissions; the operating point on the efficiency map and the search for the
// top of that map's torque axis.
#include <limits>

#include "formats/numbers.h"
#include "sim/step.h"
#include "sim/step_detail.h"

namespace kravelo {

void EngineStage(Model& m) {
    SimState& s = m.sim;
    if (!(s.EngineRpm > 2.0)) return;

    CheckLookupArgument(m, s.EngineRpm, "EngineRpm");
    s.FullLoadTorque = m.svc.Tables->FullLoadTorque(s.EngineRpm);
    if (s.EngineTorque > s.FullLoadTorque) s.EngineTorque = s.FullLoadTorque;
    s.EnginePower = AngularSpeed(s.EngineRpm) * s.EngineTorque;
    const int g = GearIndex(s.Gear);
    s.WheelPower =
        s.GearEfficiencyB[g] * s.GearEfficiencyA[g] * (s.EnginePower - m.cfg.AuxPower) / 10000;
    s.FuelFlow = 0;
    CheckLookupArgument(m, s.EngineTorque, "EngineTorque");
    s.EngineEfficiency = m.svc.Tables->Efficiency(s.EngineRpm, s.EngineTorque);
    // At an efficiency of 0.1 % or less there is no fuel flow.
    if (s.EngineEfficiency > 0.1) {
        s.FuelFlow = Div(m, AngularSpeed(s.EngineRpm) * s.EngineTorque,
                         3600000 * m.cfg.FuelHeatingValue, "FuelHeatingValue");
        s.FuelFlow = 100 * s.FuelFlow / s.EngineEfficiency;  // litres per second
    }
}

void EmissionStage(Model& m, Gas gas) {
    SimState& s = m.sim;
    double* total = &s.CoTotal;
    double* secondary = &s.CoTotalB;
    int32_t* factorMilli = &s.CoFactorMilli;
    if (gas == Gas::NOx) {
        total = &s.NoxTotal;
        secondary = &s.NoxTotalB;
        factorMilli = &s.NoxFactorMilli;
    } else if (gas == Gas::HC) {
        total = &s.HcTotal;
        secondary = &s.HcTotalB;
        factorMilli = &s.HcFactorMilli;
    }

    CheckLookupArgument(m, s.EngineRpm, "EngineRpm");
    CheckLookupArgument(m, s.EngineTorque, "EngineTorque");
    const double f = m.svc.Tables->EmissionFactor(gas, s.EngineRpm, s.EngineTorque);  // g/kg
    *factorMilli = RoundI32(f * 1000);
    const double e = m.cfg.FuelDensity * s.FuelFlow * f * s.Dt;  // grams in this step
    *total = *total + e;
    if (s.SecondaryTotalsOn >= 1) *secondary = *secondary + e;
}

// Coming down from 950 Nm in steps of 50, the first value v for which a sample
// of the full-load curve (10, 110, 210 ... rpm below MaxEngineRpm) lies above
// v - 51; a sample above v itself raises v by 50 and starts the sampling anew.
//
// Every pass samples the same engine speeds, so a pass raises v exactly when
// the highest sample is above v, and ends the search exactly when it is above
// v - 51. The curve is therefore sampled once, in the same order, and the
// passes are then run on the highest sample alone: the same values of v, step
// for step, without a pass of lookups each time.
void SearchTorqueAxis(Model& m) {
    SimState& s = m.sim;
    const double n = m.cfg.MaxEngineRpm;
    s.TorqueAxisMax = 1000.0;
    if (!(n > 10.0)) {
        // No engine speed to sample: the lowest useful axis.
        s.TorqueAxisMax = 50;
        return;
    }
    double v = s.TorqueAxisMax - 50.0;
    s.TorqueAxisMax = v;  // where the first pass stands while it samples
    double highest = -std::numeric_limits<double>::infinity();
    int samples = 0;
    for (double r = 10.0; r < n && samples < kMaxTorqueAxisSamples; r = r + 100.0) {
        ++samples;
        const double t = m.svc.Tables->FullLoadTorque(r);
        if (t > highest) highest = t;
    }
    for (long pass = 0; pass < kMaxTorqueAxisPasses; ++pass) {
        if (highest > v) {
            v = v + 100.0;  // raised; the next pass starts 50 lower
        } else if (highest > v - 51.0) {
            break;  // ready
        }
        v = v - 50.0;
    }
    s.TorqueAxisMax = v;
}

void PlaceMapPoint(Model& m) {
    SimState& s = m.sim;
    s.TorqueAxisScale = s.TorqueAxisMax / 200.0;
    s.MapPointX = TruncI32(s.EngineRpm / 20.0);
    s.MapPointY = TruncI32(200.0 - Div(m, s.EngineTorque, s.TorqueAxisScale, "TorqueAxisScale"));
}

void MapPointStage(Model& m) {
    if (m.cfg.ConstantsChanged == 1) SearchTorqueAxis(m);
    PlaceMapPoint(m);
}

}  // namespace kravelo
