/*
 * Writes CSV fields and numbers by appending to a caller's string, and reads a whole CSV text into
 * records. AppendCsvField quotes more often than AppendCsvFieldAsIs: it also quotes fields with a
 * blank or tab at either end, because ReadCsv strips those from unquoted fields, so the written
 * text reads back unchanged. ReadCsv walks the text with a single index. It counts each LF, quoted
 * ones included, so every record carries the line it starts on. It throws CsvError when a quote is
 * never closed or when text follows a closing quote.
 */
#include "formats/csv.h"

#include <charconv>
#include <cmath>

namespace kravelo {

// ----------------------------------------------------------------- writing

namespace {

// Each quote inside is doubled: a"b becomes "a""b".
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text) {
    // Blanks and tabs at either end are kept only inside quotes, where a
    // reader that passes over the blanks around a field keeps them too.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // For example, "a,b" and " x" are quoted, while "x y" goes out as is because inner blanks
    // survive reading.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos &&
        (text.empty() || (!blank(text.front()) && !blank(text.back()))))
        out += text;
    else
        AppendQuoted(out, text);
}

void AppendCsvFieldAsIs(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        out += text;
    else
        AppendQuoted(out, text);
}

std::string CsvField(std::string_view text) {
    std::string out;
    AppendCsvField(out, text);
    return out;
}

std::string CsvExactNumber(double v) {
    // NaN, both infinities and -0 all give "0". Without a precision, to_chars gives the shortest
    // text that reads back as the same double.
    if (!std::isfinite(v) || v == 0) return "0";
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

void AppendCsvReal17(std::string& out, double v) {
    char b[64];
    // With 17 significant digits, every double reads back exactly, at the cost of trailing noise
    // digits.
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 17);
    out.append(b, r.ptr);
}

void AppendCsvInteger(std::string& out, int64_t v) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, r.ptr);
}

// ----------------------------------------------------------------- reading

std::vector<CsvRecord> ReadCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    // The byte order mark is passed over only at the very start of the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    int64_t line = 1;
    auto blank = [&](std::size_t k) {
        return k < text.size() && (text[k] == ' ' || text[k] == '\t');
    };
    while (i < text.size()) {
        CsvRecord rec;
        rec.line = line;
        // This keeps a record made of one quoted empty field ("") apart from a blank line.
        bool quotedAny = false;
        for (;;) {  // one field
            while (blank(i)) ++i;
            std::string field;
            if (i < text.size() && text[i] == '"') {
                // Errors name the line where the quote opened, because the line count moves on
                // inside the quotes.
                const int64_t startLine = line;
                quotedAny = true;
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        throw CsvError(startLine, "citattecknet stängs aldrig");
                    }
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            field += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // An LF inside quotes still counts as a line, so later records get their true
                    // line. A CR inside quotes stays in the field.
                    if (c == '\n') ++line;
                    field += c;
                }
                while (blank(i)) ++i;
                // After the closing quote and any blanks, only a comma, an LF, a CR LF or the end
                // may follow; "a"b throws.
                if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
                    throw CsvError(line, "tecken efter ett citerat värde");
                }
            } else {
                const std::size_t start = i;
                while (i < text.size() && text[i] != ',' && text[i] != '\n') ++i;
                std::size_t end = i;
                // The CR is dropped only when it comes right before the LF that ends the record. A
                // CR anywhere else stays in the field, so "x\r\n" reads as x.
                if (end > start && i < text.size() && text[i] == '\n' && text[end - 1] == '\r')
                    --end;
                while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
                field.assign(text.substr(start, end - start));
            }
            rec.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (i < text.size() && text[i] == '\r') ++i;  // the CR of CR LF after a quote
            if (i < text.size() && text[i] == '\n') {
                ++i;
                ++line;
            }
            break;
        }
        // An empty line or one of only blanks yields a single empty unquoted field. It is skipped,
        // but its LF has already moved the line count on.
        const bool blankLine = rec.fields.size() == 1 && rec.fields[0].empty() && !quotedAny;
        if (!blankLine) records.push_back(std::move(rec));
    }
    return records;
}

}  // namespace kravelo
