// The trace of a headless run: a CSV file with one row per tick that ran a
// step, with the values as they stand at the end of that tick.
#pragma once

#include <string>

#include "formats/file_write.h"
#include "sim/state.h"
#include "view/display_texts.h"

namespace kravelo {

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
