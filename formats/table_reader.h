// The reading primitives of the table files and the pieces that the scanning
// readers and the cached lookups share: tokens, header tokens, the result
// formula and the error stop.
//
// A table file is read as bytes. Before reading, every lone LF is turned into
// CR LF, so a file with LF line ends reads exactly as the same file with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/paths.h"

namespace kravelo::lookup {

// The whole file as bytes, lone LFs turned into CR LF. Throws IoError naming
// the file when it cannot be opened or read. `path` is the name as passed; a
// relative one is taken in `folder`.
std::string LoadTableText(const std::string& path, const Folder& folder = {});
// The same for bytes already in memory.
std::string NormaliseLineEnds(std::string_view bytes);

// A token character: '+' (0x2B) to 'z' (0x7A). Every other byte separates.
inline bool IsTokenChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x2B && u <= 0x7A;
}

// "tab", "Tab" or "TAB" as the first three characters.
inline bool IsHeaderToken(std::string_view t) {
    if (t.size() < 3) return false;
    std::string_view p = t.substr(0, 3);
    return p == "tab" || p == "Tab" || p == "TAB";
}

// The value of a token: its number, or false (value 0) when it is no number.
bool TokenNumber(std::string_view token, double& value);

// The reading position in a table file and the primitive operations on it.
class TableReader {
  public:
    explicit TableReader(std::string_view text, std::size_t pos = 0)
        : s_(text), pos_(pos < text.size() ? pos : text.size()) {}

    bool AtEof() const { return pos_ >= s_.size(); }
    bool AtLineEnd() const { return pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n'; }
    void ReadChar() {
        if (pos_ < s_.size()) ++pos_;
    }
    // Up to and including the next LF.
    void SkipLine() {
        while (pos_ < s_.size())
            if (s_[pos_++] == '\n') break;
    }
    // The next token (its first 250 characters) and whether it was the last
    // one of its line. At a line end or the end of the file the token is
    // empty, nothing is consumed and the flag stays clear. The character that
    // ends a token is consumed with it.
    std::string_view NextToken(bool& lineEnd);
    std::size_t Pos() const { return pos_; }

  private:
    std::string_view s_;
    std::size_t pos_;
};

// The value between a lower and an upper point for a mode: '+' the upper
// value, '-' the lower value, any other character interpolates. Equal keys
// give the lower value whatever the mode.
inline double Across(char mode, double lowerValue, double upperValue, double arg, double lowerKey,
                     double upperKey) {
    double r = 0;
    if (mode == '+') r = upperValue;
    if (mode == '-') r = lowerValue;
    if (upperKey == lowerKey) {
        r = lowerValue;
    } else if (mode != '+' && mode != '-') {
        r = lowerValue + (upperValue - lowerValue) * (arg - lowerKey) / (upperKey - lowerKey);
    }
    return r;
}

// The 22-character real format: blank or '-', one digit, '.', 14 digits, 'E',
// exponent sign and three digits (1250 gives " 1.25000000000000E+003").
std::string RealText(double v);

// Throw TableLookupFailed with the two lines of "ERROR.TAB". The file name
// and id are the ones passed to the lookup (cut to 250 characters).
[[noreturn]] void FailOneDim(std::string_view file, std::string_view id, double arg);
[[noreturn]] void FailTwoDim(std::string_view file, std::string_view id, double columnArg,
                             double rowArg);

}  // namespace kravelo::lookup
