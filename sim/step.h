// One simulation step and its stages, run in a fixed order.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "sim/state.h"

namespace kravelo {

// True when ModeCode is 100, SimTime >= EndTime or TotalDistance >= EndDistance.
bool RunEnded(const Model& m);

// One step: the stages in their fixed order. The frame writes the step's
// result rows right after it (WriteStepRows).
void SimulationStep(Model& m);

// The stages.
void CycleStage(Model& m);
void AdvanceClock(Model& m);
void SlopeStage(Model& m);
void DemandStage(Model& m);
void TransmissionStage(Model& m);
void EngineStage(Model& m);
void EmissionStage(Model& m, Gas gas);
void RoadLoadStage(Model& m);
void BrakeStage(Model& m);
void DynamicsStage(Model& m);
void DistanceStage(Model& m);
// Places the operating point; with ConstantsChanged 1 it also redoes the
// torque-axis search (only ever called that way outside a step).
void MapPointStage(Model& m);

// Angular speed in rad/s of a speed in rpm (or, of a ratio in rpm per m/s,
// the rad/s per m/s), with 3.14 as everywhere in the step, so that torque,
// power and engine speed agree between the stages.
inline double AngularSpeed(double rpm) {
    return 2 * rpm * 3.14 / 60;
}

// The distance of the step by the trapezoid rule: the mean of the speeds
// before and after the dynamics times Dt.
inline double StepDistance(const SimState& s) {
    return (s.PrevSpeed + s.Speed) * s.Dt / 2.0;
}

// The first of the step's results (the state that the trace, the result rows
// and the summary show) that is no finite number, or null when all are. The
// common answer, none, comes from one pass over their exponent bits.
const char* FirstNonFinite(const SimState& s);

// Where the values of a run come from, for messages: the constants file,
// the car's tables, the cycle file and a loaded snapshot.
std::string ValueSources(const Model& m);

// Throws NumberError when a result of the step is no finite number, naming
// the quantity, the step and the files it came from.
void CheckFiniteStep(const Model& m);

// Throws that NumberError for the named quantity.
[[noreturn]] void StopNonFinite(const Model& m, const char* quantity);

// The car's tables are asked with finite numbers only: a quantity that stops
// being finite within the step stops the run before a lookup, named.
inline void CheckLookupArgument(const Model& m, double value, const char* quantity) {
    if (!std::isfinite(value)) [[unlikely]]
        StopNonFinite(m, quantity);
}

// A quotient whose divisor is exactly 0 is taken as 0; the first time in a run
// the user is told once which value was zero.
// The notice part of Div alone, for a quotient worked out elsewhere.
void CheckDivisor(Model& m, double divisor, const char* divisorName);
inline double Div(Model& m, double numerator, double divisor, const char* divisorName) {
    if (divisor != 0) return numerator / divisor;
    CheckDivisor(m, divisor, divisorName);
    return 0.0;
}

// The system's local time of day in seconds since midnight, to the
// millisecond, for Services::ClockNow.
std::function<double()> MakeSystemClock();

// Reads the gear table file Tvx into the five gear columns.
void ReadGearTable(Model& m);

}  // namespace kravelo
