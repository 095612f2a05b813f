// The plots of a sweep's report, drawn with Qt Charts into PNG files in the
// look of the run report's.
#pragma once

#include <string>
#include <vector>

#include "report/sweep_report.h"

namespace kravelo {

// Draws every plot into its PNG file in the folder (which must exist).
// Without an application, a window-less one is made for the time of the call.
// A SweepPlotWriter: what failed comes back as a message naming the file.
PlotStatus WriteSweepPlots(const std::vector<SweepPlot>& plots, const std::string& folder);

}  // namespace kravelo
