// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void EngineStage(Model&) {}
void EmissionStage(Model&, Gas) {}
void MapPointStage(Model&) {}

}  // namespace kravelo
