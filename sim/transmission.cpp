// Placeholder until this module is built.
#include "sim/step.h"

#include <stdexcept>

namespace kravelo {

void TransmissionStage(Model&) {}
void ReadGearTable(Model&) {}

}  // namespace kravelo
