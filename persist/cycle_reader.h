// The drive cycle reader: hands out the row in effect at a cycle position.
#pragma once

#include <string>

#include "sim/state.h"

namespace kravelo {

// Advances through the cycle file to the row in effect at `position`, sets
// RowStart..RowCurve and NextRowStart, and KeyCommand for mode-3 rows.
// Throws IoError for a file that cannot be opened or a non-number entry.
void ReadCycleRow(Model& m, const std::string& fileName, double position);

// After a snapshot load: open the cycle file of the loaded CycleType anew and
// read on until the pair CycleRowInEffect, CycleRowAhead has been read again,
// so that reading goes on where the saved run stood. Without such a pair the
// reader is left at the start of the file.
void ResyncCycleReader(Model& m);

// Close the cycle file (program end).
void CloseCycleFile(Model& m);

}  // namespace kravelo
