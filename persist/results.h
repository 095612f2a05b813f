// The result file and the complementary result file.
#pragma once

#include "sim/state.h"

namespace kravelo {

// Static dashboard, step 1: for each file whose SaveFlags character is '1'
// and whose state is '-', create it, write its two header lines, state 'K'.
// Nothing while FilesWanted is off.
// Throws IoError when a file cannot be created (its state stays '-').
void OpenResultFiles(Model& m);

// Right after each step: one row to each result file being recorded.
void WriteStepRows(Model& m);

// Append one row.
void WriteResultRow(Model& m);
void WriteResultRowP(Model& m);

// Frame step 1: the run is over, state 'K' -> '-' and the file closed.
void CloseResultFile(Model& m);
void CloseResultFileP(Model& m);

// Write every buffered row to the disk (end of a frame in the window, and
// every exit path).
void FlushResultFiles(Model& m);

}  // namespace kravelo
