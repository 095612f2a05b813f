// The report of a whole sweep: its results file read back, what each varied
// setting does to the consumption and the emissions (least-squares lines),
// the plots described as data, and the page "sweep.html". Written without
// Qt; the plots are drawn by qt/sweep_plots.cpp and reach this side as PNG
// files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/report.h"

namespace kravelo {

// A sweep's results file as read: its varied settings and one row per run.
struct SweepResults {
    std::string fileName;               // as the user gave it, for the page
    std::vector<std::string> settings;  // the varied settings, in column order
    struct Run {
        int64_t line = 0;                 // where the row lies in the file
        std::string name;                 // the "run" column
        std::vector<std::string> values;  // one text per varied setting
        std::vector<double> figures;      // the summary's figures; empty for a failed run
        std::string endReason, error;
        bool ok() const { return !figures.empty(); }
    };
    std::vector<Run> runs;
    std::vector<std::string> figureColumns;  // the summary's columns, in order
};

// Reads the bytes of a results file of "--sweep" (the parts of a split sweep
// put one after the other read as one). ParseError naming the file and the
// line when it is not one: another header, a row of the wrong length, a
// figure that is no number, no runs.
SweepResults ReadSweepResults(const std::string& bytes, const std::string& fileName);

// The figures the sweep page looks at: column, Swedish name, unit.
struct SweepFigure {
    const char* column;
    const char* label;
    const char* unit;
};
inline constexpr SweepFigure kSweepFigures[] = {
    {"fuel_l_per_100km", "Förbrukning", "l/100 km"},
    {"co_g_per_km", "CO", "g/km"},
    {"nox_g_per_km", "NOx", "g/km"},
    {"hc_g_per_km", "HC", "g/km"},
};
inline constexpr std::size_t kSweepFigureCount = std::size(kSweepFigures);

// One line (or, on a colour scale, one class of points) of a sweep plot.
struct SweepSeries {
    std::string name;                               // in the legend
    std::vector<std::pair<double, double>> points;  // (setting, figure), by the setting
    double shade = -1;  // 0 to 1 on the colour scale; -1: a line in a colour of its own
};

// One plot: a figure against a setting, a PNG file beside the page.
struct SweepPlot {
    std::string file, title, xTitle, yTitle;
    std::vector<SweepSeries> series;
    bool points = false;          // points on a colour scale rather than lines
    char decimalSeparator = '.';  // for the axes' numbers
};

// What a varied setting is on the page.
struct SweepSetting {
    std::string name;
    bool numeric = false;             // every value a number
    std::vector<std::string> values;  // the distinct values of the runs that ran, in order
    double low = 0, high = 0;         // numeric: the range
    std::string note;                 // why it has no plot, when it has none
    bool plotted() const { return note.empty(); }
};

// The effect of one setting on one figure: the slope of the least-squares
// fit, per unit of the setting and over the setting's range.
struct SweepEffect {
    double perUnit = 0;
    double overRange = 0;
};

// Everything the page shows, worked out from the results.
struct SweepAnalysis {
    std::vector<SweepSetting> settings;
    std::size_t okRuns = 0, failedRuns = 0;
    std::vector<std::string> notes;  // what the page says besides (no plot, why)
    // Per plotted setting (in `settings` order), per figure of kSweepFigures.
    std::vector<std::string> effectSettings;
    std::vector<std::vector<SweepEffect>> effects;
    bool jointFit = false;  // one fit of all settings at once (else one per setting)
    std::vector<SweepPlot> plots;
};

// Works out the page's content. With a second varied setting the plots get
// one line per value of it (up to kMaxLines), else points on a colour scale.
inline constexpr std::size_t kMaxLines = 8;
SweepAnalysis AnalyseSweep(const SweepResults& r);

// Draws the plots as PNG files into the folder (the Qt side: WriteSweepPlots
// in qt/sweep_plots.h).
using SweepPlotWriter = PlotStatus (*)(const std::vector<SweepPlot>& plots,
                                       const std::string& folder);

// "sweep.html" in the folder (made with its parents when missing), with the
// plots drawn by `writePlots` (none without it) beside it. Throws
// FolderError, IoError or ModuleError naming what failed.
void WriteSweepReport(const SweepResults& r, const std::string& folder, SweepPlotWriter writePlots,
                      char decimalSeparator);

}  // namespace kravelo
