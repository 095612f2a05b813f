// libFuzzer target for the snapshot reader. Whatever the file holds, reading
// fails with nothing but IoError and never touches memory out of range; what
// was read writes a file that reads back to the same file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "formats/errors.h"
#include "fuzz_support.h"
#include "persist/snapshot.h"

using namespace kravelo;
using namespace kravelo::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = WorkFolder("snapshot").file("in.snap");
    const std::string out = WorkFolder("snapshot").file("out.snap");
    WriteFile(in, std::string_view(reinterpret_cast<const char*>(data), size));

    Model m;
    m.cfg.SaveFileName = in;
    try {
        ReadSnapshot(m);
    } catch (const IoError&) {
        return 0;
    }
    // Never write to a name that came from the input.
    m.cfg.SaveFileName = out;
    std::filesystem::remove(out);
    WriteSnapshot(m);
    const std::string first = ReadFile(out);
    ReadSnapshot(m);
    Check(m.cfg.SaveFileName == out, "the snapshot read back names another file");
    std::filesystem::remove(out);
    WriteSnapshot(m);
    const std::string second = ReadFile(out);
    Check(second == first,
          "the snapshot read back writes other bytes, " + FirstDifference(first, second));
    return 0;
}
