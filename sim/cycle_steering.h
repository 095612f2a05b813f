// Steering, road curves and the car's lateral position on the road.
#pragma once

#include "sim/state.h"

namespace kravelo {

// The steering keys of the step, then the heading error and the sideways
// drift it causes. Runs inside the cycle stage with the previous step's Dt.
void SteerAndDrift(Model& m);

// The road curves of the row in effect bend the road's heading (only with
// road curves on).
void FollowRoadCurves(Model& m);

// Mouse steering: the pointer's distance from the middle of the window,
// outside a dead zone of 318 to 322, turns the steering position.
void MouseSteering(Model& m);

}  // namespace kravelo
