// One simulation step: the stages in their fixed order, the tank and the map
// point.
#include "sim/step.h"

#include <cmath>
#include <cstdint>
#include <cstring>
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
// The step's outputs, each a double of SimState.
#define KR_OUTPUTS(X)   \
    X(SimTime)          \
    X(CycleTime)        \
    X(Dt)               \
    X(TotalDistance)    \
    X(MapDistance)      \
    X(Altitude)         \
    X(Speed)            \
    X(PrevSpeed)        \
    X(TargetSpeed)      \
    X(CycleSpeedDemand) \
    X(CycleSlope)       \
    X(CycleDt)          \
    X(Slope)            \
    X(RatioInGear)      \
    X(EngineRpm)        \
    X(EngineTorque)     \
    X(EnginePower)      \
    X(EngineCurrent)    \
    X(FullLoadTorque)   \
    X(EngineEfficiency) \
    X(FuelFlow)         \
    X(FuelLeft)         \
    X(CoTotal)          \
    X(NoxTotal)         \
    X(HcTotal)          \
    X(WheelPower)       \
    X(DemandCurrent)    \
    X(BrakeForce)       \
    X(ResistanceForce)  \
    X(RoadHeading)      \
    X(GearStageRpm)
#define KR_OUT(name) Output{#name, &SimState::name},
constexpr Output kOutputs[] = {KR_OUTPUTS(KR_OUT)};
#undef KR_OUT

// A double is an infinity or NaN when its exponent bits are all ones; adding
// one to the exponent field then carries into the sign bit, and nowhere else.
// Two doubles at a time, in one 128-bit register.
using Bits2 = uint64_t __attribute__((vector_size(16)));
inline uint64_t BitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
inline Bits2 NonFiniteCarry(double a, double b) {
    const Bits2 bits = {BitsOf(a), BitsOf(b)};
    const Bits2 exponent = {0x7FF0000000000000u, 0x7FF0000000000000u};
    const Bits2 one = {0x0010000000000000u, 0x0010000000000000u};
    return (bits & exponent) + one;
}

// The outputs two by two, for the check: most pairs lie side by side in
// SimState and load as one (only speed depends on it, never the result).
#define KR_OUTPUT_PAIRS(X)              \
    X(SimTime, CycleTime)               \
    X(TotalDistance, MapDistance)       \
    X(Altitude, Speed)                  \
    X(PrevSpeed, TargetSpeed)           \
    X(CycleSpeedDemand, CycleSlope)     \
    X(WheelPower, DemandCurrent)        \
    X(RatioInGear, GearStageRpm)        \
    X(EngineRpm, EngineTorque)          \
    X(EnginePower, EngineCurrent)       \
    X(FullLoadTorque, EngineEfficiency) \
    X(FuelLeft, FuelFlow)               \
    X(CoTotal, NoxTotal)                \
    X(Dt, CycleDt)                      \
    X(Slope, RoadHeading)               \
    X(BrakeForce, HcTotal)              \
    X(ResistanceForce, ResistanceForce)

}  // namespace

const char* FirstNonFinite(const SimState& s) {
    // One flat expression of integer operations on the outputs' bits, which
    // the compiler evaluates side by side: a few nanoseconds a step. Only a
    // step that fails looks for the name.
    Bits2 carry = {0, 0};
#define KR_PAIR(a, b) carry |= NonFiniteCarry(s.a, s.b);
    KR_OUTPUT_PAIRS(KR_PAIR)
#undef KR_PAIR
    if (((carry[0] | carry[1]) >> 63) == 0) return nullptr;
    for (const Output& o : kOutputs)
        if (!std::isfinite(s.*o.value)) return o.name;
    return nullptr;
}
#undef KR_OUTPUTS
#undef KR_OUTPUT_PAIRS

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

void StopNonFinite(const Model& m, const char* quantity) {
    throw NumberError("Fel i steg " + std::to_string(m.sim.StepCount) + ": " + quantity +
                      " blir inget ändligt tal (oändligt eller NaN). Värdena kommer från " +
                      ValueSources(m) + ".");
}

void CheckFiniteStep(const Model& m) {
    const char* quantity = FirstNonFinite(m.sim);
    if (quantity) StopNonFinite(m, quantity);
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
