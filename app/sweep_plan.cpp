/*
 * Reads the command line of a sweep and its plan, and makes each run's constants file from a plan
 * row. ParsePlan checks the header, then every row, and throws a ParseError naming the file and
 * line at the first problem, so a plan is either wholly usable or refused. Each value column maps
 * to one constants-file line. Rows keep their values as text in column order, and RunConstants
 * writes them over the start folder's lines at those positions.
 */
#include "app/sweep_plan.h"

#include <map>
#include <string_view>

#include "app/args.h"
#include "formats/cp1252.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "formats/numbers.h"
#include "persist/constants.h"

namespace kravelo {

namespace {

// Compares through UpCase letter by letter; different lengths never match, so "RUN" matches "run"
// but "run " does not.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpCase(a[i]) != UpCase(b[i])) return false;
    return true;
}

// ----------------------------------------------------------------- the plan

std::string PlanError(const std::string& file, int64_t line, const std::string& problem) {
    return "Fel i filen \"" + DisplayBytes(file) + "\", rad " + std::to_string(line) + ": " +
           problem;
}

// A run's name is also the name of its folder of result files.
bool UsableRunName(const std::string& name) {
    // Refuses empty, "." and "..", more than 100 bytes, a slash or backslash, and control bytes
    // (below 32, or 127); bytes from 128 up pass.
    if (name.empty() || name == "." || name == ".." || name.size() > 100) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    return true;
}

}  // namespace

// -------------------------------------------------------------- arguments

void ParseSweepArgs(const std::vector<std::string>& args, SweepOptions& o) {
    OptionReader r(args);
    while (const std::string* a = r.Next()) {
        if (*a == "--sweep") {
            r.Name(o.plan, "en fil");
        } else if (*a == "--dir") {
            r.Name(o.dir, "en mapp");
        } else if (*a == "--out") {
            r.Name(o.out, "en fil");
        } else if (*a == "--keep-results") {
            r.Name(o.keepResults, "en mapp");
        } else if (*a == "--jobs") {
            int64_t n = 0;
            r.Count(n, 1, 1024, "ett heltal från 1 till 1024");
            o.jobs = static_cast<int>(n);
        } else if (*a == "--rows") {
            std::string v;
            r.Value(v);
            // No dash means one row, so "7" gives rows 7 to 7; otherwise the text splits at the
            // first dash, "3-9" giving 3 and 9, and "9-3" or "0-2" are refused by the checks
            // below.
            const std::size_t dash = v.find('-');
            int64_t first = 0, last = 0;
            const bool ok = dash == std::string::npos
                                ? ParseInteger(v, first) && (last = first, true)
                                : ParseInteger(v.substr(0, dash), first) &&
                                      ParseInteger(v.substr(dash + 1), last);
            if (!ok || first < 1 || last < first)
                throw UsageError("--rows väntar A-B, två radnummer från 1 med A <= B");
            o.firstRow = first;
            o.lastRow = last;
        } else if (*a == "--max-frames") {
            r.Count(o.maxFrames, 0, INT64_MAX, "ett heltal >= 0");
        } else if (*a == "--report") {
            r.Name(o.report, "en mapp");
        } else {
            r.Unknown();
        }
    }
    // Checked after the loop, so the options may come in any order.
    if (o.plan.empty()) throw UsageError("--sweep väntar en plan (CSV)");
    if (o.out.empty()) throw UsageError("--sweep väntar --out FIL");
}

// ------------------------------------------------------------------- plan

void ParsePlan(const std::string& bytes, const std::string& fileName, SweepPlan& plan) {
    // Reset first, so a plan reused after an earlier parse holds nothing of it.
    plan = SweepPlan{};
    plan.fileName = fileName;
    std::vector<CsvRecord> records;
    try {
        records = ReadCsv(bytes);
    } catch (const CsvError& e) {
        throw ParseError(PlanError(fileName, e.line(), e.problem()));
    }
    if (records.empty()) {
        throw ParseError(PlanError(fileName, 1, "planen är tom, ingen rubrikrad"));
    }
    const CsvRecord& header = records.front();
    bool named = false;
    for (std::size_t j = 0; j < header.fields.size(); ++j) {
        const std::string& name = header.fields[j];
        if (SameLetters(name, "run")) {
            // run is accepted only as column 0; every other column must name a constants line, and
            // ConstantsLineOf returns 0 for none.
            if (j != 0) {
                throw ParseError(PlanError(fileName, header.line, "kolumnen run ska stå först"));
            }
            named = true;
            continue;
        }
        const int line = ConstantsLineOf(name);
        if (line == 0) {
            throw ParseError(PlanError(fileName, header.line,
                                       "okänd kolumn \"" + DisplayBytes(name) +
                                           "\" (kolumnerna heter som konstantfilens rader)"));
        }
        // Repeats are found by line number, so two header spellings that map to one line count as
        // the same column.
        for (int seen : plan.lines)
            if (seen == line) {
                throw ParseError(PlanError(fileName, header.line,
                                           "kolumnen " +
                                               std::string(kConstantsLines[line - 1].name) +
                                               " står två gånger"));
            }
        plan.lines.push_back(line);
        plan.names.emplace_back(kConstantsLines[line - 1].name);
    }
    if (records.size() == 1) {
        throw ParseError(
            PlanError(fileName, header.line, "planen har inga körningar, bara rubrikraden"));
    }
    std::map<std::string, int64_t> runs;  // name -> line, for doubles
    for (std::size_t k = 1; k < records.size(); ++k) {
        const CsvRecord& r = records[k];
        // Each row needs the header's field count: with header "run,A,B", a row "x,1" fails with 2
        // values against 3 columns.
        if (r.fields.size() != header.fields.size()) {
            throw ParseError(PlanError(fileName, r.line,
                                       std::to_string(r.fields.size()) +
                                           " värden där rubriken har " +
                                           std::to_string(header.fields.size()) + " kolumner"));
        }
        SweepPlan::Row row;
        row.fileLine = r.line;
        const std::size_t first = named ? 1 : 0;
        // Without a run column the name is the record index k, so the first row after the header
        // is run "1".
        row.run = named ? r.fields[0] : std::to_string(k);
        if (named && !UsableRunName(row.run)) {
            throw ParseError(
                PlanError(fileName, r.line,
                          "körningens namn \"" + DisplayBytes(row.run) +
                              "\" duger inte som mappnamn (tomt, . eller .., / eller \\, "
                              "styrtecken, mer än 100 tecken)"));
        }
        // runs keeps each name's line so a repeat can name where the name first stood; names
        // compare byte for byte here.
        auto [at, fresh] = runs.emplace(row.run, r.line);
        if (!fresh) {
            throw ParseError(PlanError(fileName, r.line,
                                       "körningen \"" + DisplayBytes(row.run) +
                                           "\" finns redan på rad " + std::to_string(at->second)));
        }
        for (std::size_t j = first; j < r.fields.size(); ++j) {
            const std::string& value = r.fields[j];
            const std::string& column = plan.names[j - first];
            const int line = plan.lines[j - first];
            auto fail = [&](const std::string& problem) {
                throw ParseError(PlanError(fileName, r.line, "kolumn " + column + ": " + problem));
            };
            // Each value goes into one constants line, so a quoted field holding CR or LF is
            // refused.
            if (value.find_first_of("\r\n") != std::string::npos)
                fail("ett värde kan inte innehålla radslut");
            double number;
            // Only Number lines are checked, on the value cut by Cut250; the parsed number is
            // dropped and the text is kept as written.
            if (kConstantsLines[line - 1].kind == ConstantsLineKind::Number &&
                !ParseNumber(Cut250(value), number))
                fail("\"" + DisplayBytes(value) + "\" är inget tal");
            row.values.push_back(value);
        }
        plan.rows.push_back(std::move(row));
    }
}

std::optional<std::string> PlanValueNamesNoFile(const SweepPlan& plan, const SweepPlan::Row& row,
                                                const std::string& setting) {
    // Returns a message for the first column whose name matches case-insensitively, whatever the
    // value; the caller decides that it gives no file name.
    for (std::size_t j = 0; j < plan.names.size() && j < row.values.size(); ++j) {
        if (!SameLetters(plan.names[j], setting)) continue;
        const std::string& value = row.values[j];
        std::string problem;
        if (value.empty()) {
            problem = "värdet är tomt, här väntas ett filnamn";
        } else if (value.back() == '\\' || value.back() == '/') {
            problem = std::string("inget filnamn efter sista ") + value.back() + " i \"" +
                      DisplayBytes(value) + "\"";
        } else {
            problem = "\"" + DisplayBytes(value) + "\" ger inget filnamn";
        }
        return PlanError(plan.fileName, row.fileLine, "kolumn " + plan.names[j] + ": " + problem);
    }
    return std::nullopt;
}

std::string RunConstants(const std::vector<std::string>& startLines, const SweepPlan& plan,
                         const SweepPlan::Row& row) {
    std::vector<std::string> lines = startLines;
    lines.resize(kConstantsLineCount);
    for (std::size_t j = 0; j < plan.lines.size(); ++j) lines[plan.lines[j] - 1] = row.values[j];
    return ConstantsFileBytes(lines);
}

}  // namespace kravelo
