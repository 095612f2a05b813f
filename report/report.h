// The run report: the drive's history, kept step by step while a run goes
// on, and what is made of it afterwards: the summary figures, "summary.csv"
// and the report page "report.html". Written without Qt; the plots are drawn
// by qt/report_plots.cpp and reach this side only as PNG files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/state.h"

namespace kravelo {

// One step of the drive as the plots need it (52 bytes). Values "since
// START" are differences to the values the run had at START.
struct HistorySample {
    float time;          // s since START (SimTime)
    float distance;      // m since START (TotalDistance)
    float speed;         // m/s
    float targetSpeed;   // m/s, the demanded speed
    float altitude;      // m above the start point
    float slope;         // %, positive uphill
    float fuel;          // l used since START
    float co, nox, hc;   // g emitted since START
    float dt;            // s of drive this sample stands for
    int16_t mapX, mapY;  // the operating point on the efficiency map (MapPointX, MapPointY)
    uint8_t gear;
};
static_assert(sizeof(HistorySample) <= 64, "a step of history costs at most 64 bytes");

// The run as exact sums, kept beside the samples (which are floats and may be
// thinned out): the summary is made from these alone.
struct RunTotals {
    // The values the summary takes its differences from.
    struct Point {
        double time = 0;                 // s, SimTime
        double distance = 0;             // m, TotalDistance
        double fuelLeft = 0;             // l, FuelLeft
        double co = 0, nox = 0, hc = 0;  // g, CoTotal, NoxTotal, HcTotal
    };
    Point start;  // at START
    Point end;    // at the end of the last recorded step (start before any)

    int64_t steps = 0;                  // steps recorded
    double stepTime = 0;                // s, sum of Dt
    double idleTime = 0;                // s, sum of Dt of the steps with Speed < kIdleSpeed
    double maxSpeed = 0;                // m/s, highest Speed
    double fuelFromFlow = 0;            // l, sum of FuelFlow x Dt (what the tank lost)
    double fuelTimesEfficiency = 0;     // l x %, sum of FuelFlow x Dt x EngineEfficiency
    double engineEnergy = 0;            // J, sum of EngineCurrent x NominalVoltage x Dt
    double wheelEnergy = 0;             // J, sum of WheelPower x Dt where WheelPower > 0
    double brakeEnergy = 0;             // J, sum of BrakeForce x d
    double roadLoadEnergy = 0;          // J, sum of ResistanceForce x d
    double movingTime = 0;              // s, sum of Dt of the steps with Speed >= kIdleSpeed
    std::array<double, 11> gearTime{};  // s, the same by Gear (1 to 10; 0 unused)
};

// Where a history begins: at START, or where a loaded snapshot or constants
// file put the run (its time and distance may lie anywhere).
enum class HistoryOrigin { Start, Snapshot, Constants };

// Below this speed the car counts as standing (it never stops below
// 0.001 m/s).
constexpr double kIdleSpeed = 0.1;  // m/s

// The history of one run: Begin at START, Record after every step.
//
// Recording is a few stores: samples go into blocks of kBlock, allocated as
// they fill. A run longer than kMaxSamples steps keeps every second sample
// from then on (and every fourth after twice as many, and so on), each kept
// sample standing for the time of the steps it replaces; the totals stay
// exact whatever the length.
class RunHistory {
  public:
    static constexpr std::size_t kBlock = 4096;
    static constexpr std::size_t kMaxSamples = std::size_t{1} << 20;

    // Without samples only the totals are kept (a sweep: no plots).
    explicit RunHistory(bool keepSamples = true) : keepSamples_(keepSamples) {}

    // Forgets everything and takes the run's values at START, or at the
    // point a load put the run: the history counts from there.
    void Begin(const Model& m, HistoryOrigin origin = HistoryOrigin::Start);
    // One step, with the values at its end. Without a Begin before, the run
    // is counted from the end of this step.
    void Record(const Model& m);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const HistorySample& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    const RunTotals& totals() const { return totals_; }
    // Steps each sample stands for at most (1 until the run is thinned out).
    int64_t stride() const { return stride_; }
    HistoryOrigin origin() const { return origin_; }
    // Counts the Begins: a new number is a new history.
    uint64_t generation() const { return generation_; }

  private:
    HistorySample& Slot(std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    [[gnu::noinline]] void MakeRoom();
    void Thin();

    std::vector<std::unique_ptr<HistorySample[]>> blocks_;
    std::size_t count_ = 0;
    int64_t stride_ = 1;    // steps per kept sample
    int64_t skipped_ = 0;   // steps since the last kept sample
    double pendingDt_ = 0;  // s of those steps
    bool begun_ = false;
    bool keepSamples_ = true;
    HistoryOrigin origin_ = HistoryOrigin::Start;
    uint64_t generation_ = 0;
    RunTotals totals_;
};

// What the plots need to know of the car and the program besides the history.
struct ReportContext {
    Picture mapPicture;                     // the efficiency-map picture (may be empty)
    double torqueAxisScale = 0;             // Nm per map row (TorqueAxisScale)
    double torqueAxisMax = 0;               // Nm (TorqueAxisMax)
    double maxEngineRpm = 0;                // rpm
    CycleType cycleType = CycleType::Time;  // plots over distance for a distance cycle
    std::string carName;                    // UTF-8
    char decimalSeparator = '.';  // the user's locale, for figures shown on the page and plots
    // A plot's line keeps at most about twice this many points (of each run
    // of samples the lowest and the highest): the PNG's 1000 pixels get
    // 2000, a window fewer.
    std::size_t lineBuckets = 2000;
};
ReportContext ReportContextOf(const Model& m);

// How a run ended (or that it goes on). The run tells the first five itself;
// the front end adds the others.
enum class RunEnd {
    Mode100,      // the cycle's code 100
    EndTime,      // the end time reached
    EndDistance,  // the end distance reached
    EmptyTank,    // "Bensinstopp"
    Paused,       // the timer is off
    MaxFrames,    // --max-frames frames have run
    Interrupted,  // Ctrl-C or SIGTERM
    Error,        // an error ended it
    Running,      // the run could go on
};

// Its token in "summary.csv", the report and a sweep's results: "mode_100",
// "end_time", "end_distance", "empty_tank", "paused", "max_frames",
// "interrupted", "error", "running".
std::string RunEndToken(RunEnd end);

// How the run stands: one of the first five, or Running.
RunEnd RunEndOf(const Model& m);

// The same as a token, empty when the run could go on.
std::string EndReasonOf(const Model& m);

// ------------------------------------------------------------------ summary
// One figure of the summary: its column in "summary.csv" (unit in the name),
// its Swedish heading and unit on the report page, and its value.
struct SummaryFigure {
    std::string column;
    std::string label;
    std::string unit;  // as shown on the page; "%" for a share (a fraction 0 to 1)
    double value = 0;
    int decimals = 2;  // on the page
    bool share = false;
};

struct RunSummary {
    std::vector<SummaryFigure> figures;  // in column order
    std::string endReason;
    HistoryOrigin origin = HistoryOrigin::Start;
    // The value of a column; 0 when there is no such column.
    double Value(std::string_view column) const;
};

// Every figure of the summary, in one place.
RunSummary Summarize(const RunHistory& h, const std::string& endReason);

// The Swedish words for an end reason token (the token itself when unknown).
std::string EndReasonText(const std::string& token);

// The sentence that says from where the figures count: START, or the loaded
// snapshot or constants file, with the simulated time and distance there.
std::string CountedFromText(const RunSummary& s, char decimalSeparator);

// ------------------------------------------------------------------ files
// The plots of the report: file name in the report folder and Swedish title.
struct ReportPlot {
    const char* file;
    const char* title;
    const char* tab;  // the name of its tab in the "Diagram" window
};
inline constexpr std::array<ReportPlot, 5> kReportPlots = {{
    {"speed.png", "Hastighet och växel", "Hastighet"},
    {"map.png", "Driftpunkter i musseldiagrammet", "Musseldiagram"},
    {"emissions.png", "Bränsle och avgaser över sträckan", "Bränsle och avgaser"},
    {"altitude.png", "Höjd och lutning över sträckan", "Höjd och lutning"},
    {"gears.png", "Tid i varje växel", "Växlar"},
}};

// The summary as an HTML table (Swedish headings, figures with the decimal
// separator given), for the report page and the "Diagram" window.
std::string SummaryTableHtml(const RunSummary& s, char decimalSeparator);

// "summary.csv": one header line, one row, CR LF line ends. Reals in the
// shortest form that reads back exactly. Throws IoError naming the file.
void WriteSummaryCsv(const RunSummary& s, const std::string& path);

// The fields of that header and that row, each followed by a comma, up to
// and without "end_reason" and its value. A sweep's result rows are made of
// these and EndReasonCsv (fields as formats/csv.h writes them), so that a run of a sweep reads as
// its summary.csv.
std::string SummaryCsvHeader(const RunSummary& s);
std::string SummaryCsvFigures(const RunSummary& s);
// The end reason as a CSV field.
std::string EndReasonCsv(const RunSummary& s);

// "report.html" in the folder: one page, UTF-8, no scripts, readable offline:
// the summary table and each plot of `plots`, read from its PNG file in the
// folder, embedded as a data: URI and linked to its file. Throws IoError
// naming the file that failed.
void WriteReportHtml(const RunSummary& s, const ReportContext& ctx,
                     const std::vector<ReportPlot>& plots, const std::string& folder);

// What a plot writer answers. The plots are drawn in the Qt module, which
// no exception leaves: a failure comes back as its message.
struct PlotStatus {
    bool ok = true;
    std::string error;  // naming the file that failed
};

// Draws the plots of kReportPlots as PNG files into the folder (the Qt side:
// WriteReportPlots in qt/report_plots.h).
using PlotWriter = PlotStatus (*)(const RunHistory& h, const ReportContext& ctx,
                                  const std::string& folder);

// The whole report in the folder, created with its parents when missing:
// "summary.csv", the plots (none without a plot writer) and "report.html".
// Throws FolderError, IoError or (the plots) ModuleError, naming the folder
// or the file that failed.
void WriteReport(const RunHistory& h, const ReportContext& ctx, const std::string& endReason,
                 const std::string& folder, PlotWriter writePlots);

// Base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// Text for an HTML page: & < > " as entities.
std::string HtmlEscape(std::string_view text);
// A file of the report folder read back whole (a plot for the page). Throws
// IoError naming it.
std::string ReadReportFile(const std::string& path);

}  // namespace kravelo
