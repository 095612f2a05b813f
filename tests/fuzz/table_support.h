// What the two table-lookup targets share: an input is a few lookups'
// arguments followed by the bytes of a table file; every lookup is made by
// the cached lookup and by the scanning reader, which must agree bit for bit,
// a failed lookup's two lines included (as written and as shown, in UTF-8).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "formats/table_lookup.h"
#include "formats/table_reader.h"
#include "fuzz_support.h"

namespace kravelo::fuzz {

// What one lookup gave: its value, or the lines of the error stop, or the
// text of an input/output error.
struct Outcome {
    bool failed = false;
    double value = 0;
    std::string error;
    bool operator==(const Outcome& o) const {
        return failed == o.failed && error == o.error && SameBits(value, o.value);
    }
    std::string Text() const { return failed ? "stop: " + error : Show(value); }
};

template <class F>
Outcome Run(F&& lookup) {
    Outcome o;
    try {
        o.value = lookup();
    } catch (const TableLookupFailed& e) {
        o.failed = true;
        o.error = e.line1 + "|" + e.line2 + "|" + e.shown1 + "|" + e.shown2;
        Check(IsUtf8(e.shown1) && IsUtf8(e.shown2) && IsUtf8(e.what()),
              "the lines shown of a failed lookup are not UTF-8");
    } catch (const IoError& e) {
        o.failed = true;
        o.error = std::string("io: ") + e.what();
        Check(IsUtf8(e.what()), std::string("a message that is not UTF-8: ") + e.what());
    }
    return o;
}

// The numbers of a table file in file order, as the lookups read its tokens:
// arguments taken from them land on keys, between keys and just below keys.
inline std::vector<double> TableNumbers(std::string_view bytes) {
    const std::string text = lookup::NormaliseLineEnds(bytes);
    lookup::TableReader r(text);
    std::vector<double> numbers;
    while (!r.AtEof() && numbers.size() < 4096) {
        bool lineEnd;
        std::string_view token = r.NextToken(lineEnd);
        if (token.empty()) {
            r.ReadChar();
            continue;
        }
        double v;
        if (lookup::TokenNumber(token, v)) numbers.push_back(v);
    }
    return numbers;
}

// One argument picked by a byte: a number of the file, the middle between it
// and the next one, the double just below it, or a value at an edge.
inline double PickArgument(uint8_t b, const std::vector<double>& numbers) {
    static const double kEdges[] = {0.0,
                                    -0.0,
                                    -1.0,
                                    0.5,
                                    1e-300,
                                    5e-324,
                                    1e308,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    1000.0,
                                    2500.0,
                                    12.5,
                                    -1e308,
                                    100.0};
    const int variant = b >> 6;
    const std::size_t k = b & 63;
    if (variant == 3 || numbers.empty()) return kEdges[k % (sizeof kEdges / sizeof kEdges[0])];
    const std::size_t i = k * numbers.size() / 64;
    const double v = numbers[i];
    if (variant == 0) return v;
    if (variant == 1) return i + 1 < numbers.size() ? v + (numbers[i + 1] - v) / 2 : v + 1;
    return std::nextafter(v, -std::numeric_limits<double>::infinity());
}

// A table id picked by a byte: "0" (the first table), the ids of the car's
// tables, one that is rarely there and an empty one.
inline std::string PickId(uint8_t b) {
    static const char* const kIds[] = {"0", "1", "2", "3", "4", "5", "9", ""};
    return kIds[b % 8];
}

// A mode picked by a byte: upper, lower, interpolation, or the byte itself.
inline char PickMode(uint8_t b) {
    static const char kModes[] = {'+', '-', 'i'};
    return (b & 3) == 3 ? static_cast<char>(b) : kModes[b & 3];
}

// The input: a count byte, `perLookup` bytes for each of up to four lookups,
// then the table file.
struct TableInput {
    int lookups = 0;
    const uint8_t* args = nullptr;
    std::string_view file;
};

inline bool SplitTableInput(const uint8_t* data, std::size_t size, std::size_t perLookup,
                            TableInput& in) {
    const std::size_t header = 1 + 4 * perLookup;
    if (size < header) return false;
    in.lookups = 1 + data[0] % 4;
    in.args = data + 1;
    in.file = std::string_view(reinterpret_cast<const char*>(data + header), size - header);
    return true;
}

}  // namespace kravelo::fuzz
