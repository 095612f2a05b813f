// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void AdvanceClock(Model&) {}

}  // namespace kravelo
