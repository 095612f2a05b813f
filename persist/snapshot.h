// The snapshot file: the whole state of a run in 1050 lines.
#pragma once

#include "sim/state.h"

namespace kravelo {

// Create (or overwrite) the file named by SaveFileName and write the lines.
void WriteSnapshot(Model& m);
// Read the file named by SaveFileName into the state.
void ReadSnapshot(Model& m);

}  // namespace kravelo
