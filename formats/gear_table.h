// The gear table file: 50 numbers, five for each of the gears 1 to 10.
#pragma once

#include <array>
#include <string>

#include "formats/paths.h"

namespace kravelo {

constexpr int kGearTableNumbers = 50;

// Reads the numbers of the gear table file `name` (a name in the settings'
// form; a relative name is taken in `folder`): separated by blanks, tabs or line ends; numbers
// missing at the end read as 0; what follows the 50th number is not read. Throws IoError naming the
// file when it cannot be opened or read, or holds a token that is no number.
std::array<double, kGearTableNumbers> ReadGearTableFile(const std::string& name,
                                                        const Folder& folder = {});

}  // namespace kravelo
