// Private helpers of the simulation stages, shared by their source files and
// by the tests.
#pragma once

#include <cstdint>

#include "sim/state.h"

namespace kravelo {

// Gear as an index into the gear arrays: a value below 1 counts as 1 and one
// above 10 as 10 (a snapshot or a cycle gear code may leave it out of range).
inline int GearIndex(uint8_t gear) {
    return gear < 1 ? 1 : (gear > 10 ? 10 : gear);
}

// The part of MapPointStage that runs inside every step: the torque-axis scale
// and the operating point. It never redoes the torque-axis search.
void PlaceMapPoint(Model& m);

// The torque-axis search of the efficiency map from the full-load curve. It
// samples the curve at most this many times (MaxEngineRpm up to 100 million
// rpm) and runs at most this many passes, whatever the curve; that covers any
// real engine many times over.
constexpr int kMaxTorqueAxisSamples = 1000000;
constexpr long kMaxTorqueAxisPasses = 10000000;
void SearchTorqueAxis(Model& m);

// The busy wait of the real-time step gives up after this much real time; the
// step then counts as one millisecond long (the clock went back).
constexpr double kMaxClockWaitSeconds = 0.1;

// The local time of day in seconds since midnight, millisecond resolution.
double SystemTimeOfDay();

}  // namespace kravelo
