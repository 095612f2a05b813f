// The line layout of the snapshot file: which variable each of the 1050 lines
// holds and in which form. The writer, the reader and the tests all walk this
// one table, so the order is written down exactly once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "sim/state.h"

namespace kravelo::snapshot {

constexpr int kLineCount = 1050;

enum class Kind {
    Text,         // the text unchanged; read back: its first 250 characters
    SaveFlags,    // the flag characters within their length; read back: the first 4
    Char,         // exactly one character, any code (NUL included)
    PausedChar,   // the pause flag as the character of that code; read but not used
    SkippedText,  // a text that is written but passed over on reading
    Int,          // signed 32-bit integer
    Byte,         // unsigned 8-bit integer, read without sign
    Word,         // unsigned 16-bit integer held in an int32_t
    Real,         // number in the constants file format
    StreamByte,   // unsigned 8-bit integer read as a number from the character stream
};

// Reference to a variable, or to element `element` of an array variable.
template <class T>
using Ref = T& (*)(Model& m, int element);

using FieldRef = std::variant<std::monostate, Ref<std::string>, Ref<char>, Ref<int32_t>,
                              Ref<uint8_t>, Ref<double>>;

struct Field {
    const char* name;
    Kind kind;
    int count;     // 1 for a single variable; n for elements 1 to n of an array
    FieldRef ref;  // empty for SaveFlags, which the reader and writer handle themselves
};

// The fields in line order; their counts add up to kLineCount.
std::span<const Field> Fields();

// Calls fn(field, element, line) for every line 1 to 1050 in order; element is
// 1 for a single variable.
template <class Fn>
void ForEachLine(Fn&& fn) {
    int line = 0;
    for (const Field& f : Fields())
        for (int e = 1; e <= f.count; ++e) fn(f, e, ++line);
}

}  // namespace kravelo::snapshot
