// The plots of the run report, drawn with Qt Charts: offscreen into PNG files
// for the report folder, and as chart views in the "Diagram" window. A plain
// function interface, so that it can live in a separately loaded module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "report/report.h"

class QApplication;
class QChart;
class QWidget;

namespace kravelo {

// Size of every PNG plot, in pixels.
constexpr int kPlotWidth = 1000, kPlotHeight = 600;

// Where the plot area of a PNG plot lies, in pixels of the PNG.
struct PlotArea {
    std::string file;
    double x = 0, y = 0, width = 0, height = 0;
};

// Draws every plot of kReportPlots into its PNG file in the folder (which
// must exist). Without an application object, a window-less one is made for
// the time of the call. A PlotWriter for WriteReport: what failed comes back
// as a message naming the file.
PlotStatus WriteReportPlots(const RunHistory& h, const ReportContext& ctx,
                            const std::string& folder);

// The same, telling where each plot's plot area came to lie; throws IoError
// (a file that cannot be written) or ModuleError, naming the file that
// failed.
void WriteReportPlotsWithAreas(const RunHistory& h, const ReportContext& ctx,
                               const std::string& folder, std::vector<PlotArea>& areas);

// For plots drawn without a window: a window-less application when there is
// none yet (null when there is one). Throws ModuleError when Qt runs without
// the widget application the charts need.
std::unique_ptr<QApplication> ApplicationForPlots();

// A chart as a PNG file of kPlotWidth x kPlotHeight, in the look of the run
// report's plots; the chart is deleted. Throws IoError or ModuleError naming
// the file.
void WriteChartPng(QChart* chart, const std::string& path);

// A new chart in the run report's look: its title, no animation, the
// legend below, numbers with the decimal separator given.
QChart* NewReportChart(const QString& title, char decimalSeparator);

// The chart of plot i of kReportPlots, made from the history as it stands;
// the caller owns it.
QChart* MakeReportChart(std::size_t i, const RunHistory& h, const ReportContext& ctx);

// The "Diagram" window: one tab per plot of kReportPlots, then the summary,
// made from the history as it stands (the run so far); a window of its own
// even with a parent. The caller owns the widget (or sets
// Qt::WA_DeleteOnClose); it needs a QApplication. The main window keeps a
// RunHistory in Frontend::history and opens it with
//     MakeDiagramWindow(history, ReportContextOf(m), EndReasonOf(m) or "running", this)
// and "Spara rapport …" writes the folder with
//     WriteReport(history, ReportContextOf(m), reason, folder, &WriteReportPlots, error).
QWidget* MakeDiagramWindow(const RunHistory& h, const ReportContext& ctx,
                           const std::string& endReason, QWidget* parent = nullptr);

}  // namespace kravelo
