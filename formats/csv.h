// CSV as the program writes and reads it: fields separated by commas, records
// ended by CR LF; a field that holds a comma, a double quote or a line end is
// put in double quotes, with its quotes doubled. Used by "summary.csv", the
// trace, and a sweep's plan and results.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/errors.h"

namespace kravelo {

// ----------------------------------------------------------------- writing

// A field as it goes into a row: quoted when it holds ',', '"', CR or LF,
// or has a blank or tab at either end (which ReadCsv would pass over).
std::string CsvField(std::string_view text);
// The same, appended to `out`.
void AppendCsvField(std::string& out, std::string_view text);
// A field quoted only where RFC 4180 needs it (',', '"', CR, LF): for files
// read by readers that keep the blanks of a field, such as the trace.
void AppendCsvFieldAsIs(std::string& out, std::string_view text);

// A real in the fewest digits that read back as the same number ("0.1",
// "1e+300"); "0" for zero (-0 too) and for a value that is no finite number.
std::string CsvExactNumber(double v);
// A real with 17 significant digits, as printf's "%.17g" ("0.10000000000000001").
void AppendCsvReal17(std::string& out, double v);
// An integer in decimal.
void AppendCsvInteger(std::string& out, int64_t v);

// ----------------------------------------------------------------- reading

// One record of a CSV text: the line it starts on (from 1) and its fields.
struct CsvRecord {
    int64_t line = 0;
    std::vector<std::string> fields;
};

// Reads CSV text: fields separated by commas, records by CR LF or LF; a field
// in double quotes may hold commas, line ends and doubled quotes. Blanks and
// tabs around a field are dropped, except inside its quotes. A UTF-8 byte
// order mark in front is passed over; blank lines are skipped. Throws
// CsvError with the line and the problem ("citattecknet stängs aldrig",
// "tecken efter ett citerat värde") when the text does not read.
std::vector<CsvRecord> ReadCsv(std::string_view text);

// CSV text that does not read: the line (from 1) and the problem. Whoever
// knows the file's name turns it into a message that names it.
class CsvError : public ParseError {
  public:
    CsvError(int64_t line, const std::string& problem)
        : ParseError(problem), line_(line), problem_(problem) {}
    int64_t line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    int64_t line_;
    std::string problem_;
};

}  // namespace kravelo
