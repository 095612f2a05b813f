#include "formats/cycle_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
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
// number). A number that the end of the file cuts off reads as 0. The bytes
// are looked at where they lie in the buffer; only a number that runs over
// the buffer's end is copied.
double ReadNumber(CycleFile& f) {
    std::string_view b;
    for (;;) {
        b = f.Buffered();
        if (b.empty()) return 0.0;
        std::size_t k = 0;
        while (k < b.size() && IsSeparator(static_cast<unsigned char>(b[k]))) ++k;
        f.Take(k);
        if (k < b.size()) break;
    }
    b = f.Buffered();
    std::size_t n = 0;
    while (n < b.size() && n < kMaxEntry && !IsSeparator(static_cast<unsigned char>(b[n]))) ++n;
    char copy[kMaxEntry];
    std::string_view text = b.substr(0, n);
    f.Take(n);
    if (n == b.size() && n < kMaxEntry) {
        // The number may go on in the next buffer.
        std::memcpy(copy, b.data(), n);
        for (int c = f.Peek(); n < kMaxEntry && c != kEnd && !IsSeparator(c); c = f.Peek()) {
            copy[n++] = static_cast<char>(c);
            f.Take();
        }
        text = std::string_view(copy, n);
    }
    double value = 0;
    if (!ParseNumber(text, value, false))
        throw IoError(f.name, "ogiltigt tal \"" + DisplayBytes(text) + "\"");
    return value;
}

// Passes over the rest of the line, its line end included (CR LF or a lone LF).
void SkipLine(CycleFile& f) {
    for (std::string_view b = f.Buffered(); !b.empty(); b = f.Buffered()) {
        const void* lf = std::memchr(b.data(), '\n', b.size());
        if (lf) {
            f.Take(static_cast<std::size_t>(static_cast<const char*>(lf) - b.data()) + 1);
            return;
        }
        f.Take(b.size());
    }
}

}  // namespace

void CycleFile::Rewind() {
    next = 0;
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

std::shared_ptr<CycleFile> OpenCycleFile(const std::string& name, const Folder& folder) {
    // Read as the run goes on, so any length of regular file will do.
    FilePtr f = OpenRegularFile(folder, name, SIZE_MAX);
    return std::make_shared<CycleFile>(f.release(), name);
}

void ReadCycleNumbers(CycleFile& f, std::array<double, 6>& row) {
    if (f.Replaying()) {
        const CycleCalls::Call* call = f.NextCall();
        if (!call) {
            row.fill(0.0);  // at the end every number reads as 0
            return;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(call->columns); ++i)
            row[i] = call->row[i];
        if (call->error) throw *call->error;
        return;
    }
    for (double& column : row) column = ReadNumber(f);
    SkipLine(f);
}

std::shared_ptr<const CycleCalls> RecordCycleCalls(CycleFile& f, std::size_t maxBytes) {
    struct stat st {};
    if (f.Replaying() || fstat(fileno(f.file), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > maxBytes)
        return nullptr;
    auto calls = std::make_shared<CycleCalls>();
    try {
        f.Rewind();
        calls->emptyFile = f.AtEnd();
        bool atEnd = calls->emptyFile;
        while (!atEnd) {
            CycleCalls::Call call;
            std::size_t written = 0;
            try {
                for (; written < 6; ++written) call.row[written] = ReadNumber(f);
                SkipLine(f);
            } catch (const IoError& e) {
                if (std::ferror(f.file)) throw;
                call.error = e;
            }
            call.columns = static_cast<int>(written);
            atEnd = f.AtEnd();
            call.endAfter = atEnd;
            calls->calls.push_back(std::move(call));
        }
        f.Rewind();
    } catch (const IoError&) {
        try {
            f.Rewind();
        } catch (const IoError&) {
        }
        return nullptr;
    }
    return calls;
}

}  // namespace kravelo
