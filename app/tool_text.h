// What the car and cycle tools share: numbers as their files show them,
// messages that name a file and its line, and their command lines' names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/cp1252.h"

namespace kravelo::tools {

// Fixed-point text with at most `decimals` decimals, no trailing zeros,
// never "-0".
inline std::string Num(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" || s.empty() ? "0" : s;
}

// "Fel i filen "F", rad N: problem" (without the line when it is 0).
inline std::string Error(const std::string& file, int64_t line, const std::string& problem) {
    return "Fel i filen \"" + DisplayBytes(file) + "\"" +
           (line > 0 ? ", rad " + std::to_string(line) : std::string()) + ": " + problem;
}

// Whether a command-line argument is an option rather than a name.
inline bool IsOption(const std::string& a) {
    return a.size() > 1 && a[0] == '-';
}

}  // namespace kravelo::tools
