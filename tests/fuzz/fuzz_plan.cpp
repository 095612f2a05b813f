// libFuzzer target for a sweep's plan and its options. The input is the
// options of "--sweep", one a line, then a line "#plan" and the plan file's
// bytes (no such line: the whole input is the plan, with plain options).
//
// - The options are taken or refused with a UsageError; what is taken holds
//   a plan and a results file, a number of runs at once from 1 to 1024 (or
//   one per core), rows from 1 with A <= B (or every row), and a frame limit
//   of 0 or more (or none).
// - The plan is read or refused with a ParseError whose message names the
//   plan file and a line that the file has.
// - A plan that is read, written back as CSV (a "run" column first, every
//   value quoted as the results file quotes it), reads as the same plan: the
//   same settings in the same order, the same runs with the same values.
// - A value that names no file tells the plan and the row's line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/sweep_plan.h"
#include "formats/csv.h"
#include "formats/errors.h"
#include "fuzz_support.h"

using namespace kravelo;
using namespace kravelo::fuzz;

namespace {

constexpr std::string_view kSeparator = "#plan\n";
const std::string kPlanName = "planer/plan 1.csv";

void CheckOptions(std::string_view text) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    SweepOptions o;
    try {
        ParseSweepArgs(args, o);
    } catch (const UsageError&) {
        return;
    }
    Check(!o.plan.empty() && !o.out.empty(), "options taken without a plan or a results file");
    Check(o.jobs == 0 || (o.jobs >= 1 && o.jobs <= 1024), "runs at once out of range");
    Check((o.firstRow == 0 && o.lastRow == 0) || (o.firstRow >= 1 && o.firstRow <= o.lastRow),
          "rows out of range");
    Check(o.maxFrames >= -1, "frame limit below -1");
}

// The number of lines of the plan file as a reader counts them.
int64_t LineCount(std::string_view bytes) {
    int64_t lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' ||
            (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++lines;
    return lines;
}

// The line a refusal names: the number after ", rad ", 0 when none.
int64_t NamedLine(const std::string& message) {
    const std::string head = "Fel i filen \"" + kPlanName + "\", rad ";
    if (message.rfind(head, 0) != 0) return 0;
    int64_t line = 0;
    for (std::size_t i = head.size(); i < message.size() && message[i] >= '0' && message[i] <= '9';
         ++i) {
        line = line * 10 + (message[i] - '0');
        if (line > 1000000000) return 0;
    }
    return line;
}

std::string WrittenBack(const SweepPlan& plan) {
    std::string out = "run";
    for (const std::string& name : plan.names) {
        out += ',';
        AppendCsvField(out, name);
    }
    out += "\r\n";
    for (const SweepPlan::Row& row : plan.rows) {
        AppendCsvField(out, row.run);
        for (const std::string& v : row.values) {
            out += ',';
            AppendCsvField(out, v);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view planBytes = input;
    const std::size_t at = input.find(kSeparator);
    if (at != std::string_view::npos && (at == 0 || input[at - 1] == '\n')) {
        CheckOptions(input.substr(0, at == 0 ? 0 : at - 1));
        planBytes = input.substr(at + kSeparator.size());
    }

    SweepPlan plan;
    try {
        ParsePlan(std::string(planBytes), kPlanName, plan);
    } catch (const ParseError& e) {
        const int64_t line = NamedLine(e.what());
        Check(line >= 1 && line <= LineCount(planBytes),
              std::string("a refusal that names no line of the plan: ") + e.what());
        return 0;
    }
    Check(!plan.names.empty() || !plan.rows.empty(), "a plan read with nothing in it");
    for (const SweepPlan::Row& row : plan.rows) {
        Check(row.values.size() == plan.names.size(), "a row of another width than the header");
        Check(row.fileLine >= 2 && row.fileLine <= LineCount(planBytes),
              "a row's line outside the plan");
        for (const char* setting : {"Mussfil", "Tresultat", "Tforb"})
            if (const auto why = PlanValueNamesNoFile(plan, row, setting))
                Check(NamedLine(*why) == row.fileLine,
                      "a value naming no file told without its plan and line: " + *why);
    }

    const std::string back = WrittenBack(plan);
    SweepPlan again;
    try {
        ParsePlan(back, kPlanName, again);
    } catch (const ParseError& e) {
        Fail(std::string("a plan written back is refused: ") + e.what());
    }
    Check(again.names == plan.names && again.lines == plan.lines,
          "a plan written back has other settings");
    Check(again.rows.size() == plan.rows.size(), "a plan written back has another number of runs");
    for (std::size_t i = 0; i < plan.rows.size(); ++i) {
        Check(again.rows[i].run == plan.rows[i].run, "a run written back has another name");
        Check(again.rows[i].values == plan.rows[i].values,
              "a run written back has other values: run " + plan.rows[i].run);
    }
    return 0;
}
