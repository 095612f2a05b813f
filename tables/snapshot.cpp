// Placeholder until this module is built.
#include "tables/snapshot.h"

#include <stdexcept>

namespace kravelo {

void WriteSnapshot(Model&) { throw std::logic_error("not built yet"); }
void ReadSnapshot(Model&) { throw std::logic_error("not built yet"); }

}  // namespace kravelo
