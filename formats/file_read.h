// Opening files for reading: only a regular file is opened, without ever
// waiting on a pipe or a device, and at most a bounded amount is read, so
// that a name that points at /dev/zero, a FIFO or a folder ends in a clear
// error instead of a program that never returns.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "formats/paths.h"

namespace kravelo {

// The largest text file read whole (tables, constants, scripts).
constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `name` (a name in the settings' form; '\' becomes '/'; a relative
// name is taken in `folder`) for reading when it is a regular file of at most
// maxBytes. Throws IoError naming it as given: "filen finns inte eller kan
// inte öppnas" when it does not exist, cannot be opened or is no regular
// file, "filen är för stor" when it is larger.
FilePtr OpenRegularFile(const Folder& folder, const std::string& name, std::size_t maxBytes);

// The whole file, as OpenRegularFile opens it. Throws IoError.
std::string ReadRegularFile(const Folder& folder, const std::string& name,
                            std::size_t maxBytes = kMaxTextFileBytes);

}  // namespace kravelo
