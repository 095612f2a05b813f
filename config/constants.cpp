// Placeholder until this module is built.
#include "config/constants.h"

#include <stdexcept>

namespace kravelo {

void ReadConstants(Model&) { throw std::logic_error("not built yet"); }
void WriteConstants(Model&) { throw std::logic_error("not built yet"); }
std::string CarModelNameOf(const std::string& f) { return f; }

}  // namespace kravelo
