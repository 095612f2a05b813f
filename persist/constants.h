// The constants file: reading (with the tables' "Const" sections and the path
// derivations) and writing.
#pragma once

#include "sim/state.h"

namespace kravelo {

// Reads ConstantsFileName (all 58 lines when ConstantsChanged is 0), re-roots
// the table names into CarFolder, makes names absolute and reads the "Const"
// sections of Tford and Tforb. Throws IoError naming the file.
void ReadConstants(Model& m);

// Creates (or overwrites) SaveFileName with the 58 lines.
void WriteConstants(Model& m);

// The last path component of CarFolder ('\' separates components).
std::string CarModelNameOf(const std::string& carFolder);

}  // namespace kravelo
