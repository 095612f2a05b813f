// Small pieces the dashboard's drawing shares: the window title's parts.
#include "view/draw.h"

namespace kravelo {

const char* const kMakerLine = "   Kravelo-projektet";
const char* const kMakerDate = " 2026-12-15";

}  // namespace kravelo
