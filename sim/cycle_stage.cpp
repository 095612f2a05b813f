// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void CycleStage(Model&) {}

}  // namespace kravelo
