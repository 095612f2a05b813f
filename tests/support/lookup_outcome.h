// What a table lookup gave: its value, or the stop with its two lines, or a
// file error; compared bit for bit, so that two ways of asking the same
// question can be held to each other.
#pragma once

#include <cstring>
#include <ostream>
#include <string>

#include "formats/errors.h"

namespace kravelo::test {

struct LookupOutcome {
    bool failed = false;
    double value = 0;
    std::string error;
    bool operator==(const LookupOutcome& o) const {
        if (failed != o.failed || error != o.error) return false;
        return std::memcmp(&value, &o.value, sizeof value) == 0;  // bit for bit, NaN too
    }
};

inline std::ostream& operator<<(std::ostream& os, const LookupOutcome& o) {
    if (o.failed) return os << "stop: " << o.error;
    return os << o.value;
}

// Asks a question and keeps what it gave (a stop as its two lines).
template <class F>
LookupOutcome AskLookup(F&& question) {
    LookupOutcome o;
    try {
        o.value = question();
    } catch (const TableLookupFailed& e) {
        o.failed = true;
        o.error = e.line1 + "|" + e.line2;
    } catch (const IoError& e) {
        o.failed = true;
        o.error = std::string("io: ") + e.what();
    }
    return o;
}

}  // namespace kravelo::test
