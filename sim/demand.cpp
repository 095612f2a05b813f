// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void DemandStage(Model&) {}
void BrakeStage(Model&) {}

}  // namespace kravelo
