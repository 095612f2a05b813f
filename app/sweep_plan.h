// A sweep's plan and its options: the command line of "--sweep", and the
// plan file, a CSV of runs, each a row of values for some lines of the start
// folder's constants file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kravelo {

struct SweepOptions {
    std::string plan;         // the plan (CSV)
    std::string dir;          // start folder; empty = the current folder
    std::string out;          // the results file (CSV)
    std::string keepResults;  // a folder for each run's result files; empty = none
    int jobs = 0;             // runs at once; 0 = one per core
    int64_t firstRow = 0;     // --rows A-B: the rows A to B (from 1); 0 = every row
    int64_t lastRow = 0;
    int64_t maxFrames = -1;  // -1 = no limit
    std::string report;      // a folder for the sweep's page; empty = none
};

// Parses the command line of "--sweep"; UsageError when it cannot be used.
void ParseSweepArgs(const std::vector<std::string>& args, SweepOptions& o);

// A plan as read: the varied settings and the rows.
struct SweepPlan {
    std::string fileName;            // as the user gave it, for messages
    std::vector<int> lines;          // constants-file line (1 to 58) of each varied column
    std::vector<std::string> names;  // the setting names of those lines
    struct Row {
        int64_t fileLine = 0;             // where the row starts in the plan file
        std::string run;                  // the run's name: the "run" column or the row number
        std::vector<std::string> values;  // one text per varied column
    };
    std::vector<Row> rows;
};

// Reads a plan: a header naming constants-file settings (an optional first
// column "run"), then one row per run. ParseError with a message that names
// the file and the line when the plan cannot be used: an unknown or repeated
// column, a row with too few or too many values, a value that is no number
// where its line wants one, no rows at all.
void ParsePlan(const std::string& bytes, const std::string& fileName, SweepPlan& plan);

// Why the row's value of the setting `setting` (e.g. "Mussfil") gives no
// file name, in a message naming the plan and the row's line; nothing when
// the plan has no column for that setting.
std::optional<std::string> PlanValueNamesNoFile(const SweepPlan& plan, const SweepPlan::Row& row,
                                                const std::string& setting);

// The constants file of one run: the start folder's lines (as
// ConstantsFileLines reads them) with the row's values in their lines.
std::string RunConstants(const std::vector<std::string>& startLines, const SweepPlan& plan,
                         const SweepPlan::Row& row);

}  // namespace kravelo
