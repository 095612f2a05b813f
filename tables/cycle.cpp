// Placeholder until this module is built.
#include "tables/cycle.h"

#include <stdexcept>

namespace kravelo {

void ReadCycleRow(Model&, const std::string&, double) { throw std::logic_error("not built yet"); }
void ResyncCycleReader(Model&) {}
void CloseCycleFile(Model&) {}

}  // namespace kravelo
