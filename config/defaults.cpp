// Placeholder until this module is built.
#include "config/defaults.h"

#include <stdexcept>

namespace kravelo {

void InitDefaults(Model&) {}

}  // namespace kravelo
