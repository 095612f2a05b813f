#include "formats/gear_table.h"

#include <fstream>

#include "formats/errors.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

bool IsGearTableSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

std::array<double, kGearTableNumbers> ReadGearTableFile(const std::string& name) {
    std::ifstream in(NativePath(name), std::ios::binary);
    if (!in) throw IoError(name, "filen finns inte eller kan inte öppnas");

    std::array<double, kGearTableNumbers> numbers{};
    int count = 0;
    std::string token;
    auto takeToken = [&] {
        double v = 0;
        if (!ParseNumber(token, v, false))
            throw IoError(name, "ogiltigt tal \"" + Cut250(token) + "\"");
        numbers[count++] = v;
        token.clear();
    };
    char c;
    while (count < kGearTableNumbers && in.get(c)) {
        if (!IsGearTableSeparator(c)) {
            token += c;
            // No number is that long: stop before a file without blanks fills memory.
            if (token.size() > kMaxText)
                throw IoError(name, "ogiltigt tal \"" + Cut250(token) + "\"");
        } else if (!token.empty())
            takeToken();
    }
    if (in.bad()) throw IoError(name, "filen kan inte läsas");
    if (count < kGearTableNumbers && !token.empty()) takeToken();
    return numbers;
}

}  // namespace kravelo
