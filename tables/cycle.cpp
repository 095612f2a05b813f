// The drive cycle reader.
//
// A cycle file is a stream of numbers separated by bytes with codes 32 and
// below (blanks, tabs, line ends, NUL ...); six numbers make a row, and after
// the sixth the rest of the line is passed over. The file stays open between
// steps and is read through a small buffer of its own, so a cycle file of any
// size costs the same memory; what the reader hands out depends only on the
// bytes of the file, read from the start.
#include "tables/cycle.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "sim/common.h"
#include "sim/errors.h"

namespace kravelo {

namespace {

constexpr std::size_t kMaxEntry = 255;  // bytes of one number that are taken
constexpr int kEnd = -1;

const char* const kCannotOpen = "filen finns inte eller kan inte öppnas";
const char* const kCannotRead = "filen kan inte läsas";

}  // namespace

// The open cycle file: a read position in a buffered byte stream.
struct CycleFile {
    CycleFile(std::FILE* f, std::string n) : file(f), name(std::move(n)) {}
    ~CycleFile() {
        if (file) std::fclose(file);
    }
    CycleFile(const CycleFile&) = delete;
    CycleFile& operator=(const CycleFile&) = delete;

    // The next byte (0 to 255) without taking it, or kEnd at the end of the file.
    int Peek() {
        if (pos == end && !Fill()) return kEnd;
        return static_cast<unsigned char>(buf[pos]);
    }
    void Take() { ++pos; }
    bool AtEnd() { return Peek() == kEnd; }

    // Back to the first byte, as if just opened.
    void Rewind() {
        std::clearerr(file);
        if (std::fseek(file, 0, SEEK_SET) != 0) throw IoError(name, kCannotRead);
        pos = end = 0;
    }

    std::FILE* file;
    std::string name;  // the name the file was opened under, for messages

  private:
    bool Fill() {
        pos = 0;
        end = std::fread(buf.data(), 1, buf.size(), file);
        if (end == 0 && std::ferror(file)) throw IoError(name, kCannotRead);
        return end > 0;
    }

    std::array<char, 1 << 16> buf{};
    std::size_t pos = 0, end = 0;
};

namespace {

std::shared_ptr<CycleFile> OpenCycleFile(const std::string& name) {
    std::FILE* f = std::fopen(NativePath(name).c_str(), "rb");
    if (!f) throw IoError(name, kCannotOpen);
    auto cf = std::make_shared<CycleFile>(f, name);
    // A folder opens on some systems but cannot be read: count it as not opened.
    try {
        cf->Peek();
    } catch (const IoError&) {
        throw IoError(name, kCannotOpen);
    }
    return cf;
}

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
        throw IoError(f.name, "ogiltigt tal \"" + std::string(text) + "\"");
    return value;
}

// Passes over the rest of the line, its line end included (CR LF or a lone LF).
void SkipLine(CycleFile& f) {
    for (int c = f.Peek(); c != kEnd; c = f.Peek()) {
        f.Take();
        if (c == '\n') return;
    }
}

// Reads one row into `row`, column by column: after a bad entry the columns
// before it hold the new values and the others their old ones.
void ReadRow(CycleFile& f, std::array<double, 6>& row) {
    for (double& column : row) column = ReadNumber(f);
    SkipLine(f);
}

}  // namespace

void ReadCycleRow(Model& m, const std::string& fileName, double position) {
    CycleReaderState& c = m.cyc;
    SimState& s = m.sim;
    const std::string name = Cut250(fileName);

    // A new run, a position back before the row in effect or another file:
    // read from the start again. The two rows keep their values.
    if (s.StepCount < 2 || !(position >= c.CycleRowInEffect[0]) || name != c.CycleOpenName) {
        c.CycleOpenName = name;
        c.File.reset();
        c.File = OpenCycleFile(name);
    }
    // A file that could not be opened is tried again at every call.
    if (!c.File) c.File = OpenCycleFile(c.CycleOpenName);

    CycleFile& f = *c.File;
    while (!f.AtEnd() && c.CycleRowAhead[0] < position) {
        if (c.CycleRowInEffect[3] == 3.0) s.KeyCommand = ' ';
        c.CycleRowInEffect = c.CycleRowAhead;
        ReadRow(f, c.CycleRowAhead);
        s.RowStart = c.CycleRowInEffect[0];
        s.RowSpeed = c.CycleRowInEffect[1];
        s.RowSlope = c.CycleRowInEffect[2];
        s.RowMode = c.CycleRowInEffect[3];
        s.RowDt = c.CycleRowInEffect[4];
        s.RowCurve = c.CycleRowInEffect[5];
        s.NextRowStart = c.CycleRowAhead[0];
        if (s.RowMode == 3.0) s.KeyCommand = 'C';  // declutch and switch the engine off
    }
}

void ResyncCycleReader(Model& m) {
    CycleReaderState& c = m.cyc;
    const std::string name = Cut250(m.sim.CycleType == 'T' ? m.cfg.Ttidd : m.cfg.Tkarta);
    c.CycleOpenName = name;
    c.File.reset();
    try {
        c.File = OpenCycleFile(name);
    } catch (const IoError&) {
        return;  // the next ReadCycleRow tries again and reports it
    }

    CycleFile& f = *c.File;
    try {
        std::array<double, 6> previous{}, row{};
        bool havePrevious = false;
        while (!f.AtEnd()) {
            ReadRow(f, row);
            if (havePrevious && previous == c.CycleRowInEffect && row == c.CycleRowAhead)
                return;  // reading goes on after the pair
            previous = row;
            havePrevious = true;
        }
    } catch (const IoError&) {
        // A bad entry before the pair: the pair cannot be found.
    }
    try {
        f.Rewind();
    } catch (const IoError&) {
        c.File.reset();
    }
}

void CloseCycleFile(Model& m) {
    m.cyc.File.reset();
}

}  // namespace kravelo
