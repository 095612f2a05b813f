// Placeholder until this module is built.
#include "tables/lookup.h"

#include <stdexcept>

namespace kravelo {

// Each lookup, plain or scanning, throws std::logic_error, so a caller that reaches one gets that
// exception instead of a value.
double TABR1(Model&, const std::string&, const std::string&, char, int, double) { throw std::logic_error("TABR1 not built yet"); }
double TABR2(Model&, const std::string&, const std::string&, char, double, double, char) { throw std::logic_error("TABR2 not built yet"); }
// Keeps nothing to drop, so it returns at once.
void InvalidateTables(Model&) {}
double TABR1Scan(const std::string&, const std::string&, char, int, double) { throw std::logic_error("not built yet"); }
double TABR2Scan(const std::string&, const std::string&, char, double, double, char) { throw std::logic_error("not built yet"); }

}  // namespace kravelo
