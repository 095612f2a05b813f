// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void SlopeStage(Model&) {}
void RoadLoadStage(Model&) {}
void DynamicsStage(Model&) {}
void DistanceStage(Model&) {}

}  // namespace kravelo
