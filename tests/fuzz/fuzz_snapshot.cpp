// libFuzzer target for the snapshot reader. Whatever the file holds, reading
// fails with nothing but IoError and never touches memory out of range; what
// was read writes a file that reads back to the same file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/errors.h"
#include "persist/snapshot.h"

namespace {

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::filesystem::remove(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string Contents(const std::string& path) {
    std::string s;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    for (int c; (c = std::getc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto base = std::filesystem::temp_directory_path() /
                      ("kravelo-fuzz-snapshot-" + std::to_string(getpid()));
    const std::string in = base.string() + ".in", out = base.string() + ".out";
    WriteBytes(in, data, size);

    kravelo::Model m;
    m.cfg.SaveFileName = in;
    try {
        kravelo::ReadSnapshot(m);
    } catch (const kravelo::IoError&) {
        return 0;
    }
    // Never write to a name that came from the input.
    m.cfg.SaveFileName = out;
    std::filesystem::remove(out);
    kravelo::WriteSnapshot(m);
    const std::string first = Contents(out);
    kravelo::ReadSnapshot(m);
    if (m.cfg.SaveFileName != out) std::abort();
    std::filesystem::remove(out);
    kravelo::WriteSnapshot(m);
    if (Contents(out) != first) std::abort();
    return 0;
}
