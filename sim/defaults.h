#pragma once

#include "sim/state.h"

namespace kravelo {

// Start values of the settings and of the whole state, in one pass. File
// names, ConstantsFileName, StartFolder, ConstantsChanged and
// ConstantsLoadedMark are not touched.
void InitDefaults(Model& m);

}  // namespace kravelo
