// The command lines of the headless mode and of sweeps: options, their
// values, and file names taken from where the program was started.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "formats/numbers.h"

namespace kravelo {

// A name from the command line made absolute, so that it names the same file
// once the program has moved into its start folder; empty stays empty.
inline std::string AbsoluteName(const std::string& name) {
    if (name.empty()) return name;
    std::error_code ec;
    const auto a = std::filesystem::absolute(name, ec);
    return ec ? name : a.string();
}

// Walks a command line option by option; a step that fails throws
// UsageError.
class OptionReader {
  public:
    explicit OptionReader(const std::vector<std::string>& args) : args_(args) {}

    // The next option, or null after the last.
    const std::string* Next() {
        if (i_ >= args_.size()) return nullptr;
        option_ = i_;
        return &args_[i_++];
    }
    // The argument after the option just taken, as its value.
    void Value(std::string& out) {
        if (i_ >= args_.size()) throw UsageError(Option() + " väntar ett värde");
        out = args_[i_++];
    }
    // That value as a name that must not be empty; `expected` says what the
    // option wants.
    void Name(std::string& out, const std::string& expected) {
        Value(out);
        if (out.empty()) throw UsageError(Option() + " väntar " + expected + ", inte en tom text");
    }
    // That value as a whole number from `min` to `max`; `expected` says what
    // the option wants when it is not.
    void Count(int64_t& out, int64_t min, int64_t max, const std::string& expected) {
        std::string text;
        Value(text);
        int64_t n = 0;
        if (!ParseInteger(text, n) || n < min || n > max)
            throw UsageError(Option() + " väntar " + expected);
        out = n;
    }
    [[noreturn]] void Unknown() { throw UsageError("okänt argument: " + Option()); }

  private:
    const std::string& Option() const { return args_[option_]; }
    const std::vector<std::string>& args_;
    std::size_t i_ = 0;       // the next argument
    std::size_t option_ = 0;  // the option taken last
};

}  // namespace kravelo
