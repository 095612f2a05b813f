// The drive cycle file as a stream of numbers.
//
// A cycle file is a stream of numbers separated by bytes with codes 32 and
// below (blanks, tabs, line ends, NUL ...); six numbers make a row, and after
// the sixth the rest of the line is passed over. The file stays open between
// steps and is read through a small buffer of its own, so a cycle file of any
// size costs the same memory; what is read depends only on the bytes of the
// file, read from the start.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"
#include "formats/paths.h"

namespace kravelo {

// What the calls of ReadCycleNumbers on a file give, from its start to its
// end, kept so that the file can be read again without its bytes (a sweep
// reads one cycle file in every run).
struct CycleCalls {
    struct Call {
        std::array<double, 6> row{};
        int columns = 6;               // the columns written (fewer before an error)
        std::optional<IoError> error;  // the entry that was no number
        bool endAfter = false;         // the file was at its end after the call
    };
    bool emptyFile = true;  // at its end before the first call
    std::vector<Call> calls;
};

// The open cycle file: a read position in a buffered byte stream, or in the
// calls recorded from the same file.
class CycleFile {
  public:
    CycleFile(std::FILE* f, std::string n) : file(f), name(std::move(n)) {}
    ~CycleFile() {
        if (file) std::fclose(file);
    }
    CycleFile(const CycleFile&) = delete;
    CycleFile& operator=(const CycleFile&) = delete;

    static constexpr int kEnd = -1;

    // The next byte (0 to 255) without taking it, or kEnd at the end of the file.
    int Peek() {
        if (pos == end && !Fill()) return kEnd;
        return static_cast<unsigned char>(buf[pos]);
    }
    void Take() { ++pos; }
    bool AtEnd() { return replay ? ReplayAtEnd() : Peek() == kEnd; }
    // The bytes buffered from the read position on; empty only at the end of
    // the file. Take(n) takes n of them.
    std::string_view Buffered() {
        if (pos == end && !Fill()) return {};
        return {buf.data() + pos, end - pos};
    }
    void Take(std::size_t n) { pos += n; }

    // From the start again, reading the recorded calls instead of the bytes.
    void Replay(std::shared_ptr<const CycleCalls> calls) {
        replay = std::move(calls);
        next = 0;
    }
    const CycleCalls* Replaying() const { return replay.get(); }
    // The next recorded call, or null past the last one.
    const CycleCalls::Call* NextCall() {
        return next < replay->calls.size() ? &replay->calls[next++] : nullptr;
    }
    bool ReplayAtEnd() const {
        return next == 0 ? replay->emptyFile : replay->calls[next - 1].endAfter;
    }

    // Back to the first byte, as if just opened. Throws IoError.
    void Rewind();

    std::FILE* file;
    std::string name;  // the name the file was opened under, for messages

  private:
    bool Fill();

    std::array<char, 1 << 16> buf{};
    std::size_t pos = 0, end = 0;
    std::shared_ptr<const CycleCalls> replay;
    std::size_t next = 0;  // the next recorded call
};

// Opens a cycle file (a name in the settings' form; a relative name is taken
// in `folder`). Throws IoError naming the file when it cannot be opened or is
// no readable file.
std::shared_ptr<CycleFile> OpenCycleFile(const std::string& name, const Folder& folder = {});

// Reads one row of six numbers into `row`, column by column, and passes over
// the rest of its line. A number that the end of the file cuts off reads as
// 0. An entry that is no number throws IoError naming the file and the entry;
// the columns before it hold their new values, the others their old ones.
void ReadCycleNumbers(CycleFile& f, std::array<double, 6>& row);

// Reads the open file from its start to its end as calls of ReadCycleNumbers
// would, and leaves it at its start again. Null when the file is larger than
// `maxBytes` or cannot be read to its end; the file is then at its start too.
std::shared_ptr<const CycleCalls> RecordCycleCalls(CycleFile& f, std::size_t maxBytes);

}  // namespace kravelo
