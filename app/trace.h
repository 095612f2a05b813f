// The trace of a headless run: a CSV file with one row per tick that ran a
// step, with the values as they stand at the end of that tick.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/file_write.h"
#include "sim/state.h"
#include "view/display_texts.h"

namespace kravelo {

// The trace's columns, in order: each a value of the model at the end of the
// tick, or (the message field) of what is shown.
enum class TraceKind {
    Real,     // a double, written with 17 significant digits
    Integer,  // an integer
    Code,     // one character (a code of the model)
    Shown     // the message field's text
};
struct TraceColumn {
    const char* name;
    TraceKind kind;
    double (*real)(const Model&) = nullptr;
    int64_t (*integer)(const Model&) = nullptr;
    char (*code)(const Model&) = nullptr;
};
std::span<const TraceColumn> TraceColumns();
// The message column's text: the message field when it is shown, else empty.
const std::string& TraceMessage(const DisplayTexts& texts);

// The trace kept in memory, a column at a time, for a front end that hands
// it on as arrays rather than a file. Every value is the one the trace file
// would hold (its reals read back exactly from their 17 digits).
class TraceTable {
  public:
    TraceTable();
    void Record(const Model& m, const DisplayTexts& texts);
    std::size_t rows() const { return rows_; }
    // Column i of TraceColumns(): the vector of its kind holds its values
    // (Shown: indices into messages()).
    const std::vector<double>& reals(std::size_t i) const { return reals_[slot_[i]]; }
    const std::vector<int64_t>& integers(std::size_t i) const { return integers_[slot_[i]]; }
    const std::vector<char>& codes(std::size_t i) const { return codes_[slot_[i]]; }
    const std::vector<uint32_t>& shown(std::size_t i) const { return shown_[slot_[i]]; }
    // The distinct texts of the message column, in the order first seen.
    const std::vector<std::string>& messages() const { return messages_; }
    // Bytes held by the values.
    std::size_t bytes() const;

  private:
    std::size_t rows_ = 0;
    std::vector<std::size_t> slot_;  // column -> its place in the vector of its kind
    std::vector<std::vector<double>> reals_;
    std::vector<std::vector<int64_t>> integers_;
    std::vector<std::vector<char>> codes_;
    std::vector<std::vector<uint32_t>> shown_;
    std::vector<std::string> messages_;
};

class TraceWriter {
  public:
    // Creates the file and writes the header line; throws IoError.
    explicit TraceWriter(const std::string& path);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    // One row: the model's values and the message field of what is shown.
    void WriteRow(const Model& m, const DisplayTexts& texts);
    // Writes out what is buffered; throws IoError on a write error, once:
    // rows are dropped from then on.
    void Flush();

  private:
    FileWriter file_;
    std::string buf_;
    bool failed_ = false;
};

}  // namespace kravelo
