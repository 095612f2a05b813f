// The commands that act at the very start of a step, before the drive cycle.
#pragma once

#include "sim/state.h"

namespace kravelo {

// "Q"/"q" ends the run, "8" and "2" become the throttle commands "I" and
// "i", a blank gives the engine back to the cycle from the third step of a
// run on, "M"/"m" switches to mouse driving.
void FirstCommands(Model& m);

}  // namespace kravelo
