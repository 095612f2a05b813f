// Error types shared by the whole program.
//
// Every file problem is an IoError whose message names the file and says what
// is wrong, in Swedish like the rest of the program. A table lookup that finds
// no value is no IoError: whoever ends the program writes "ERROR.TAB" from
// it, and ends with status 2 after closing the result files.
//
// Messages are UTF-8 text whatever the bytes of the names in them: see
// DisplayBytes.
#pragma once

#include <stdexcept>
#include <string>

#include "formats/cp1252.h"

namespace kravelo {

class IoError : public std::runtime_error {
  public:
    // `problem` is the program's own text; bytes from a file in it are passed
    // through DisplayBytes by the caller.
    IoError(std::string file, const std::string& problem)
        : std::runtime_error("Fel i filen \"" + DisplayBytes(file) + "\": " + problem),
          file_(std::move(file)) {}
    const std::string& file() const { return file_; }

  private:
    std::string file_;
};

// A setting that holds no file name where a file is read or written (left
// empty, or nothing after its last \ or /): the IoError of the constants file
// or snapshot the setting came from, which also keeps the setting's name
// (e.g. "Tforb") for whoever knows better where its value came from.
class SettingError : public IoError {
  public:
    SettingError(std::string file, std::string setting, const std::string& problem)
        : IoError(std::move(file), problem), setting_(std::move(setting)) {}
    const std::string& setting() const { return setting_; }

  private:
    std::string setting_;
};

// A folder that cannot be made or entered: "Fel i mappen ...".
class FolderError : public std::runtime_error {
  public:
    FolderError(const std::string& folder, const std::string& problem)
        : std::runtime_error("Fel i mappen \"" + DisplayBytes(folder) + "\": " + problem) {}
};

// Text that cannot be read as what it should be (a script, a plan): the
// message says where and what is wrong.
class ParseError : public std::runtime_error {
  public:
    explicit ParseError(const std::string& message) : std::runtime_error(message) {}
};

// A command line that cannot be used; the program's usage follows the
// message.
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A part of the program that cannot be loaded (the Qt module) or could not
// do what was asked of it (the report's plots): the message says which and
// why.
class ModuleError : public std::runtime_error {
  public:
    explicit ModuleError(const std::string& message) : std::runtime_error(message) {}
};

// A quantity of a step that is no finite number (an infinity or NaN), from
// settings, tables or a snapshot that are finite but too large or too small:
// the run stops there, before the value reaches any file.
class NumberError : public std::runtime_error {
  public:
    explicit NumberError(const std::string& message) : std::runtime_error(message) {}
};

// A failed table lookup. line1 and line2 are the two lines of "ERROR.TAB" as
// they are written there, byte for byte (TABR2's in code page 437); shown1
// and shown2 the same lines as UTF-8 text for the user, and what() both.
class TableLookupFailed : public std::runtime_error {
  public:
    TableLookupFailed(std::string l1, std::string l2, std::string s1, std::string s2)
        : std::runtime_error(s1 + "\n" + s2),
          line1(std::move(l1)),
          line2(std::move(l2)),
          shown1(std::move(s1)),
          shown2(std::move(s2)) {}
    std::string line1, line2;
    std::string shown1, shown2;
};

}  // namespace kravelo
