// Placeholder until this module is built.
#include "ui/picture.h"

#include <stdexcept>

namespace kravelo {

Picture LoadPicture(const std::string&, bool) { return {}; }

}  // namespace kravelo
