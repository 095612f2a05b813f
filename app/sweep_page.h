// The page of a whole sweep ("sweep.html" and its plots), after a sweep with
// --report or from a results file with --sweep-report.
#pragma once

#include <string>
#include <vector>

namespace kravelo {

// Writes the page of the results (the bytes of a results file; `shownName`
// names it on the page and in messages) into `folder`. Qt is loaded only
// when there is something to plot. Returns 0, or 1 after a message on
// stderr.
int WriteSweepPage(const std::string& results, const std::string& shownName,
                   const std::string& folder);

// "kravelo --sweep-report RESULTS.csv DIR". Returns the exit status.
int RunSweepReport(const std::vector<std::string>& args);

}  // namespace kravelo
