#include "formats/cycle_file.h"

#include <cstdint>
#include <string_view>

#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/numbers.h"
#include "formats/paths.h"

namespace kravelo {

namespace {

constexpr std::size_t kMaxEntry = 255;  // bytes of one number that are taken
constexpr int kEnd = CycleFile::kEnd;

const char* const kCannotRead = "filen kan inte läsas";

bool IsSeparator(int c) {
    return c <= 32;
}  // kEnd included

// One number: separators are skipped, then a run of bytes above 32 is taken
// (at most 255 of them; further bytes of the run are left for the next
// number). A number that the end of the file cuts off reads as 0.
double ReadNumber(CycleFile& f) {
    int c = f.Peek();
    while (c != kEnd && IsSeparator(c)) {
        f.Take();
        c = f.Peek();
    }
    if (c == kEnd) return 0.0;
    char entry[kMaxEntry];
    std::size_t n = 0;
    while (n < kMaxEntry && c != kEnd && !IsSeparator(c)) {
        entry[n++] = static_cast<char>(c);
        f.Take();
        c = f.Peek();
    }
    std::string_view text(entry, n);
    double value = 0;
    if (!ParseNumber(text, value, false))
        throw IoError(f.name, "ogiltigt tal \"" + DisplayBytes(text) + "\"");
    return value;
}

// Passes over the rest of the line, its line end included (CR LF or a lone LF).
void SkipLine(CycleFile& f) {
    for (int c = f.Peek(); c != kEnd; c = f.Peek()) {
        f.Take();
        if (c == '\n') return;
    }
}

}  // namespace

void CycleFile::Rewind() {
    std::clearerr(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) throw IoError(name, kCannotRead);
    pos = end = 0;
}

bool CycleFile::Fill() {
    pos = 0;
    end = std::fread(buf.data(), 1, buf.size(), file);
    if (end == 0 && std::ferror(file)) throw IoError(name, kCannotRead);
    return end > 0;
}

std::shared_ptr<CycleFile> OpenCycleFile(const std::string& name) {
    // Read as the run goes on, so any length of regular file will do.
    FilePtr f = OpenRegularFile(name, SIZE_MAX);
    return std::make_shared<CycleFile>(f.release(), name);
}

void ReadCycleNumbers(CycleFile& f, std::array<double, 6>& row) {
    for (double& column : row) column = ReadNumber(f);
    SkipLine(f);
}

}  // namespace kravelo
