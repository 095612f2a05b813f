// One simulation step: the stages in their fixed order, the tank and the map
// point.
#include "sim/step.h"

#include <cmath>
#include <iterator>
#include <string>

#include "formats/cp1252.h"
#include "formats/errors.h"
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

namespace {

struct Output {
    const char* name;
    double SimState::*value;
};
#define KR_OUT(name)           \
    Output {                   \
#name, &SimState::name \
    }
constexpr Output kOutputs[] = {
    KR_OUT(SimTime),
    KR_OUT(CycleTime),
    KR_OUT(Dt),
    KR_OUT(TotalDistance),
    KR_OUT(MapDistance),
    KR_OUT(Altitude),
    KR_OUT(Speed),
    KR_OUT(PrevSpeed),
    KR_OUT(TargetSpeed),
    KR_OUT(CycleSpeedDemand),
    KR_OUT(CycleSlope),
    KR_OUT(CycleDt),
    KR_OUT(Slope),
    KR_OUT(RatioInGear),
    KR_OUT(EngineRpm),
    KR_OUT(EngineTorque),
    KR_OUT(EnginePower),
    KR_OUT(EngineCurrent),
    KR_OUT(FullLoadTorque),
    KR_OUT(EngineEfficiency),
    KR_OUT(FuelFlow),
    KR_OUT(FuelLeft),
    KR_OUT(CoTotal),
    KR_OUT(NoxTotal),
    KR_OUT(HcTotal),
    KR_OUT(WheelPower),
    KR_OUT(DemandCurrent),
    KR_OUT(BrakeForce),
    KR_OUT(ResistanceForce),
    KR_OUT(RoadHeading),
    KR_OUT(GearStageRpm),
};
#undef KR_OUT

}  // namespace

const char* FirstNonFinite(const SimState& s) {
    // Four sums side by side: the check costs a few nanoseconds a step.
    double sum[4] = {0, 0, 0, 0};
    constexpr std::size_t n = std::size(kOutputs);
    for (std::size_t i = 0; i < n; ++i) sum[i % 4] += s.*kOutputs[i].value * 0.0;
    if ((sum[0] + sum[1]) + (sum[2] + sum[3]) == 0.0) return nullptr;
    for (const Output& o : kOutputs)
        if (!std::isfinite(s.*o.value)) return o.name;
    return nullptr;
}

std::string ValueSources(const Model& m) {
    const Settings& c = m.cfg;
    const std::string& cycle = m.sim.CycleType == CycleType::Time ? c.Ttidd : c.Tkarta;
    std::string from = "konstantfilen \"" + DisplayBytes(c.ConstantsFileName) +
                       "\", tabellerna \"" + DisplayBytes(c.Tforb) + "\", \"" +
                       DisplayBytes(c.Tford) + "\" och \"" + DisplayBytes(c.Tvx) +
                       "\", körcykeln \"" + DisplayBytes(cycle) + "\"";
    if (!c.SnapshotLoaded.empty())
        from += " och ögonblicksbilden \"" + DisplayBytes(c.SnapshotLoaded) + "\"";
    return from;
}

void CheckFiniteStep(const Model& m) {
    const char* quantity = FirstNonFinite(m.sim);
    if (!quantity) return;
    throw NumberError("Fel i steg " + std::to_string(m.sim.StepCount) + ": " + quantity +
                      " blir inget ändligt tal (oändligt eller NaN). Värdena kommer från " +
                      ValueSources(m) + ".");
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
