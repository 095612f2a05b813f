// Placeholder until this module is built.
#include "tables/results.h"

#include <stdexcept>

namespace kravelo {

void OpenResultFiles(Model&) {}
void WriteResultRow(Model&) {}
void WriteResultRowP(Model&) {}
void CloseResultFile(Model&) {}
void CloseResultFileP(Model&) {}
void FlushResultFiles(Model&) {}

}  // namespace kravelo
