#pragma once

#include <string>

#include "sim/state.h"

namespace kravelo {

// Loads a BMP file (path in the settings' form; '\' is turned into '/').
// A transparent picture leaves out the colour of its bottom-left pixel: that
// is prepared here, once per load. Throws IoError naming the file.
Picture LoadPicture(const std::string& path, bool transparent);

}  // namespace kravelo
