// libFuzzer target for the gear table reader. The input is the gear table
// file. Whatever it holds, reading gives 50 finite numbers or an IoError
// that names the file in UTF-8; the same file with LF line ends turned into CR LF and
// tabs into blanks reads alike (all four are separators); and the numbers
// read, written back with 17 digits, read back to the same numbers.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/errors.h"
#include "formats/gear_table.h"
#include "fuzz_support.h"

using namespace kravelo;
using namespace kravelo::fuzz;

namespace {

struct Read {
    bool ok = false;
    std::array<double, kGearTableNumbers> numbers{};
    std::string error;  // the message without the file's name
};

Read ReadFrom(const std::string& file, std::string_view bytes) {
    WriteFile(file, bytes);
    Read r;
    try {
        r.numbers = ReadGearTableFile(file);
        r.ok = true;
    } catch (const IoError& e) {
        Check(e.file() == file, "the error names another file: " + std::string(e.what()));
        Check(IsUtf8(e.what()), "a message that is not UTF-8: " + std::string(e.what()));
        const std::string prefix = "Fel i filen \"" + file + "\": ";
        const std::string what = e.what();
        Check(what.rfind(prefix, 0) == 0, "the message does not start with the file: " + what);
        r.error = what.substr(prefix.size());
    }
    return r;
}

bool Same(const Read& a, const Read& b) {
    if (a.ok != b.ok || a.error != b.error) return false;
    for (int i = 0; i < kGearTableNumbers; ++i)
        if (!SameBits(a.numbers[i], b.numbers[i])) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = WorkFolder("gear_table").file("VX.TAB");
    const Read plain = ReadFrom(file, bytes);
    if (plain.ok)
        for (double v : plain.numbers) Check(std::isfinite(v), "a number that is not finite");

    std::string other;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            other += "\r\n";
        else
            other += c == '\t' ? ' ' : c;
    }
    Check(Same(plain, ReadFrom(file, other)), "CR LF and blanks read otherwise than LF and tabs");

    if (plain.ok) {
        std::string written;
        for (int i = 0; i < kGearTableNumbers; ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g%s", plain.numbers[i], i % 5 == 4 ? "\r\n" : " ");
            written += buf;
        }
        const Read back = ReadFrom(file, written);
        Check(Same(plain, back), "the numbers written back read otherwise: " + back.error);
    }
    return 0;
}
