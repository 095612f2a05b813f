// Error types shared by the whole program.
//
// Every file problem is an IoError whose message names the file and says what
// is wrong, in Swedish like the rest of the program. A table lookup that finds
// no value is no IoError: the lookup has already written "ERROR.TAB", and the
// program must end with status 2 after closing the result files.
#pragma once

#include <stdexcept>
#include <string>

namespace kravelo {

class IoError : public std::runtime_error {
  public:
    IoError(std::string file, const std::string& problem)
        : std::runtime_error("Fel i filen \"" + file + "\": " + problem), file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// Thrown after "ERROR.TAB" has been written. line1/line2 are the two lines as
// written (UTF-8 for TABR1, code page 437 for TABR2), for showing to the user.
class TableLookupFailed : public std::runtime_error {
  public:
    TableLookupFailed(std::string l1, std::string l2)
        : std::runtime_error(l1 + "\n" + l2), line1(std::move(l1)), line2(std::move(l2)) {}
    std::string line1, line2;
};

}  // namespace kravelo
