#include "sim/cycle_steering.h"

#include <cmath>
#include <cstdint>

#include "formats/numbers.h"

namespace kravelo {
namespace {

// Integer sums of the steering model saturate instead of overflowing, so that
// values restored from a snapshot can never wrap around.
int32_t SaturatedI32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

void SteerAndDrift(Model& m) {
    SimState& s = m.sim;
    // Twice the mean speed of the previous step.
    const double mean2 = s.PrevSpeed + s.Speed;
    const double pos = s.SteeringPos;
    switch (s.KeyCommand) {
        case '9':
            s.SteeringPos = RoundI32(pos + (mean2 + 2.0) * 0.8 * s.Dt);
            break;
        case '6':
            s.SteeringPos = RoundI32(pos + (mean2 + 1) * 0.4 * s.Dt);
            break;
        case '3':
            s.SteeringPos = RoundI32(pos + mean2 * 0.2 * s.Dt);
            break;
        case '7':
            s.SteeringPos = RoundI32(pos - (mean2 + 2.0) * 0.8 * s.Dt);
            break;
        case '4':
            s.SteeringPos = RoundI32(pos - (mean2 + 1) * 0.4 * s.Dt);
            break;
        case '1':
            s.SteeringPos = RoundI32(pos - mean2 * 0.2 * s.Dt);
            break;
        default:
            break;
    }
    s.HeadingError =
        SaturatedI32(static_cast<int64_t>(s.RoadHeadingInt) - static_cast<int64_t>(s.SteeringPos));
    const int32_t drift = RoundI32(mean2 * s.HeadingError * s.Dt / 50.0);
    s.LateralOffset =
        SaturatedI32(static_cast<int64_t>(s.LateralOffset) + static_cast<int64_t>(drift));
}

void FollowRoadCurves(Model& m) {
    if (UpCase(m.cfg.RoadCurvesOn) != 'J') return;
    SimState& s = m.sim;
    const double w = s.RowCurve;
    if (std::fabs(w) > 999 && std::fabs(w) < 10000) {
        // Thousands digit with the sign of the code: steepness; the rest: length in m.
        const int32_t code = RoundI32(w);
        const int32_t steepness = code / 1000;
        const int32_t length = (code < 0 ? -code : code) % 1000;
        if (w != s.PrevCycleCurve) s.CurveStartDistance = s.TotalDistance;
        if (s.TotalDistance < s.CurveStartDistance + length)
            s.RoadHeading = s.RoadHeading + steepness * 0.2 * s.Speed * s.Dt;
    }
    s.RoadHeadingInt = RoundI32(s.RoadHeading);
}

void MouseSteering(Model& m) {
    SimState& s = m.sim;
    // The pointer position is taken as a double before subtracting: the same
    // value as the integer difference, without overflow at extreme positions.
    const double x = s.MouseX;
    if (s.MouseX > 322) {
        s.SteeringPos = RoundI32(s.SteeringPos + (x - 322) * 0.002 * s.Speed * s.Dt);
    } else if (s.MouseX < 318) {
        s.SteeringPos = RoundI32(s.SteeringPos - (318 - x) * 0.002 * s.Speed * s.Dt);
    }
}

}  // namespace kravelo
