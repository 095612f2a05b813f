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
#include <string>
#include <string_view>

namespace kravelo {

// The open cycle file: a read position in a buffered byte stream.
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
    bool AtEnd() { return Peek() == kEnd; }
    // The bytes buffered from the read position on; empty only at the end of
    // the file. Take(n) takes n of them.
    std::string_view Buffered() {
        if (pos == end && !Fill()) return {};
        return {buf.data() + pos, end - pos};
    }
    void Take(std::size_t n) { pos += n; }

    // Back to the first byte, as if just opened. Throws IoError.
    void Rewind();

    std::FILE* file;
    std::string name;  // the name the file was opened under, for messages

  private:
    bool Fill();

    std::array<char, 1 << 16> buf{};
    std::size_t pos = 0, end = 0;
};

// Opens a cycle file (a name in the settings' form). Throws IoError naming
// the file when it cannot be opened or is no readable file.
std::shared_ptr<CycleFile> OpenCycleFile(const std::string& name);

// Reads one row of six numbers into `row`, column by column, and passes over
// the rest of its line. A number that the end of the file cuts off reads as
// 0. An entry that is no number throws IoError naming the file and the entry;
// the columns before it hold their new values, the others their old ones.
void ReadCycleNumbers(CycleFile& f, std::array<double, 6>& row);

}  // namespace kravelo
