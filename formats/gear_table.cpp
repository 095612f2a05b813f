/*
 * Reads the whole file, splits it into tokens at blanks, tabs, CR and LF, and parses each token
 * with leading blanks not allowed, filling the array in order. Entries with no number left for
 * them stay 0.
 */
#include "formats/gear_table.h"

#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

bool IsGearTableSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::array<double, kGearTableNumbers> ReadGearTableFile(const std::string& name,
                                                        const Folder& folder) {
    const std::string bytes = ReadRegularFile(folder, name);

    std::array<double, kGearTableNumbers> numbers{};
    int count = 0;
    std::string token;
    auto takeToken = [&] {
        double v = 0;
        if (!ParseNumber(token, v, false))
            throw IoError(name, "ogiltigt tal \"" + DisplayBytes(Cut250(token)) + "\"");
        numbers[count++] = v;
        token.clear();
    };
    // The loop stops at the 50th number, so nothing after it is examined, not even a token that is
    // no number.
    for (std::size_t i = 0; count < kGearTableNumbers && i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (!IsGearTableSeparator(c)) {
            token += c;
            // No number is that long: stop before a file without blanks fills memory.
            if (token.size() > kMaxText)
                throw IoError(name, "ogiltigt tal \"" + DisplayBytes(Cut250(token)) + "\"");
        } else if (!token.empty())
            takeToken();
    }
    // A last token that runs to the end of the file, with no separator after it, is still taken.
    if (count < kGearTableNumbers && !token.empty()) takeToken();
    return numbers;
}

}  // namespace kravelo
