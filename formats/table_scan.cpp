// The reference readers: every call reads the table file from its start and
// walks it with the reading primitives, step by step. The cached lookups in
// lookup.cpp must give the same results; the tests compare the two.
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/errors.h"
#include "formats/file_read.h"
#include "formats/file_write.h"
#include "formats/numbers.h"
#include "formats/paths.h"
#include "formats/table_lookup.h"
#include "formats/table_reader.h"

namespace kravelo {
namespace lookup {

std::string NormaliseLineEnds(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    // Line by line: the bytes up to each LF as they are, a CR before the LF
    // where there is none.
    std::size_t from = 0;
    for (std::size_t lf; (lf = bytes.find('\n', from)) != std::string_view::npos; from = lf + 1) {
        out.append(bytes, from, lf - from);
        if (lf == 0 || bytes[lf - 1] != '\r') out += '\r';
        out += '\n';
    }
    out.append(bytes, from);
    return out;
}

std::string LoadTableText(const std::string& path, const Folder& folder) {
    return NormaliseLineEnds(ReadRegularFile(folder, path));
}

bool TokenNumber(std::string_view token, double& value) {
    return ParseNumber(token, value, /*allowBlanks=*/false);
}

std::string_view TableReader::NextToken(bool& lineEnd) {
    lineEnd = false;
    const char* const s = s_.data();
    const std::size_t n = s_.size();
    std::size_t i = pos_;
    // Separators up to the token; a line end or the end of the file first
    // gives the empty token and leaves the position there.
    for (;; ++i) {
        if (i >= n || s[i] == '\r' || s[i] == '\n') {
            pos_ = i;
            return {};
        }
        if (IsTokenChar(s[i])) break;
    }
    const std::size_t start = i;
    while (i < n && IsTokenChar(s[i])) ++i;
    // The last token of its line: a line end or the end of the file follows.
    lineEnd = i >= n || s[i] == '\r' || s[i] == '\n';
    pos_ = i;
    const std::size_t len = i - start;
    ReadChar();  // the blank, separator or CR that ends the token
    return s_.substr(start, len < kMaxText ? len : kMaxText);
}

std::string RealText(double v) {
    if (std::isnan(v)) return std::string(19, ' ') + "Nan";
    if (std::isinf(v)) return std::string(18, ' ') + (v > 0 ? "+Inf" : "-Inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", v);  // [-]d.ddddddddddddddE[+-]dd[d]
    std::string s(buf);
    std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e);
    if (mantissa[0] != '-') mantissa = " " + mantissa;
    std::string digits = s.substr(e + 2);
    while (digits.size() < 3) digits = "0" + digits;
    return mantissa + "E" + s[e + 1] + digits;
}

void FailOneDim(std::string_view file, std::string_view id, double arg) {
    // UTF-8: U+2020 for the a-ring, U+201E for a-umlaut, U+201D for o-umlaut.
    const std::string head =
        "Avbrott p g a att TABR1 inte funnit n\xE2\x80\xA0got inv\xE2\x80\x9E"
        "rde i ";
    const std::string rest = " som \xE2\x80\x9Er st\xE2\x80\x9Drre \xE2\x80\x9En " + RealText(arg);
    throw TableLookupFailed(head + std::string(file), "tabell nr " + std::string(id) + rest,
                            head + DisplayBytes(file), "tabell nr " + DisplayBytes(id) + rest);
}

void FailTwoDim(std::string_view file, std::string_view id, double columnArg, double rowArg) {
    // Code page 437: 0x86 a-ring, 0x84 a-umlaut, 0x94 o-umlaut.
    const std::string head = "Avbrott p g a att TABR2 inte funnit n\x86got inv\x84rdepar i ";
    const std::string rest =
        " som \x84r st\x94rre \x84n " + RealText(columnArg) + " / " + RealText(rowArg);
    throw TableLookupFailed(head + std::string(file), "tabell nr " + std::string(id) + rest,
                            Cp437ToUtf8(head) + DisplayBytes(file),
                            "tabell nr " + DisplayBytes(id) + Cp437ToUtf8(rest));
}

}  // namespace lookup

void WriteErrorTab(const TableLookupFailed& e, const Folder& folder) {
    const std::string bytes = e.line1 + "\r\n" + e.line2 + "\r\n";
    WriteWholeFile(folder.Resolve("ERROR.TAB"), bytes, "ERROR.TAB");
}

using lookup::TableReader;

double TABR1Scan(const std::string& fileArg, const std::string& idArg, char mode, int column,
                 double arg) {
    const std::string file = Cut250(fileArg);
    const std::string id = Cut250(idArg);
    const std::string text = lookup::LoadTableText(file);
    TableReader r(text);
    auto fail = [&]() { lookup::FailOneDim(file, id, arg); };
    double lowerKey = 0, upperKey = 0, lowerValue = 0, upperValue = 0;
    bool lineEnd;

    // Header search.
    for (;;) {
        if (r.AtEof()) fail();
        if (r.AtLineEnd()) r.ReadChar();
        std::string_view token = r.NextToken(lineEnd);
        if (r.AtEof()) fail();
        if (!lookup::IsHeaderToken(token)) continue;
        std::string_view tableId = token;
        if (!r.AtLineEnd()) tableId = r.NextToken(lineEnd);
        r.ReadChar();
        r.SkipLine();
        if (r.AtEof()) fail();
        if (id == "0" || id == tableId) break;
    }

    // Row search.
    while (!(upperKey > arg)) {
        lowerKey = upperKey;
        lowerValue = upperValue;
        double key = 0;
        for (;;) {
            if (r.AtLineEnd()) r.ReadChar();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) fail();
            if (lookup::TokenNumber(token, key)) break;
        }
        upperKey = key;
        if (column == 0) {
            upperValue = upperKey;
            lowerValue = lowerKey;
            r.SkipLine();
            if (r.AtEof()) fail();
            continue;
        }
        for (int count = 1;; ++count) {
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) fail();
            if (count == column) {
                lookup::TokenNumber(token, upperValue);
                r.SkipLine();
                if (r.AtEof()) fail();
                break;
            }
            if (lineEnd) break;
            if (token.empty()) {
                // At the line end every further token is empty and consumes
                // nothing: the count runs up to the column and the value is 0.
                // A negative column would never be reached; the row is done.
                if (column > count) {
                    upperValue = 0;
                    r.SkipLine();
                    if (r.AtEof()) fail();
                }
                break;
            }
        }
    }
    return lookup::Across(mode, lowerValue, upperValue, arg, lowerKey, upperKey);
}

double TABR2Scan(const std::string& fileArg, const std::string& idArg, char columnMode,
                 double rowArg, double columnArg, char rowMode) {
    const std::string file = Cut250(fileArg);
    const std::string id = Cut250(idArg);
    const std::string text = lookup::LoadTableText(file);
    TableReader r(text);
    auto fail = [&]() { lookup::FailTwoDim(file, id, columnArg, rowArg); };
    double lowerColumn = 0, upperColumn = 0, lowerRow = 0, upperRow = 0;
    double lowerLower = 0, lowerUpper = 0, upperLower = 0, upperUpper = 0;
    enum class RowState { LineGoesOn, LineEnded, RowLimit };
    RowState state = RowState::LineGoesOn;
    bool lineEnd;

    // Header search, by token pairs. At the end of the file the table is
    // missing and the column search below ends in the error stop.
    while (!r.AtEof()) {
        std::string_view first = r.NextToken(lineEnd);
        bool header = lookup::IsHeaderToken(first);
        std::string_view candidate = first;
        if (!r.AtLineEnd()) candidate = r.NextToken(lineEnd);
        if (r.AtEof()) fail();
        if (header && (id == "0" || id == candidate)) break;
        // The next pair follows on the same line. An empty candidate stands
        // at the line end, where the same pair would be read again forever.
        if (!header && id != "0" && candidate == id && !candidate.empty()) continue;
        r.SkipLine();
        if (r.AtEof()) fail();
    }

    // Column search.
    int columnNumber = 0;
    while (!(upperColumn > columnArg)) {
        lowerColumn = upperColumn;
        ++columnNumber;
        double header = 0;
        for (;;) {
            if (r.AtLineEnd()) r.SkipLine();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) fail();
            if (lookup::TokenNumber(token, header)) break;
        }
        upperColumn = header;
    }

    // Row search.
    while (!(upperRow > rowArg) && state != RowState::RowLimit && !r.AtEof()) {
        lowerRow = upperRow;
        lowerLower = upperLower;
        lowerUpper = upperUpper;
        double key = 0;
        for (;;) {
            r.SkipLine();
            std::string_view token = r.NextToken(lineEnd);
            if (r.AtEof()) fail();
            if (lookup::TokenNumber(token, key)) break;
        }
        upperRow = key;
        int tokenNumber = 0;
        state = RowState::LineGoesOn;
        while (state == RowState::LineGoesOn) {
            ++tokenNumber;
            std::string_view token = r.NextToken(lineEnd);
            state = lineEnd ? RowState::LineEnded : RowState::LineGoesOn;
            if (r.AtEof()) fail();
            if (tokenNumber == columnNumber - 1) lookup::TokenNumber(token, upperLower);
            if (tokenNumber == columnNumber) {
                lookup::TokenNumber(token, upperUpper);
                state = RowState::LineEnded;
                r.SkipLine();
                if (r.AtEof()) fail();
            }
            if (tokenNumber > 30) state = RowState::RowLimit;
        }
    }

    double lowerRowValue =
        lookup::Across(columnMode, lowerLower, lowerUpper, columnArg, lowerColumn, upperColumn);
    double upperRowValue =
        lookup::Across(columnMode, upperLower, upperUpper, columnArg, lowerColumn, upperColumn);
    return lookup::Across(rowMode, lowerRowValue, upperRowValue, rowArg, lowerRow, upperRow);
}

}  // namespace kravelo
