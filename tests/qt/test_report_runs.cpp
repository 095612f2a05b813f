// The report of whole headless runs: its figures against the trace, the
// result file and the summary line of the same run, the end reasons, and the
// report folder that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "qt/report_plots.h"
#include "report/report.h"
#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::RunKravelo;

// Reads summary.csv with the trace reader and maps each column name to the text in its single row.
// A file with zero or several rows throws, and at(i) throws if the row is shorter than the header.
std::map<std::string, std::string> ReadSummary(const std::string& path) {
    const test::Trace t = test::ReadTrace(path);
    if (t.rows.size() != 1) throw std::runtime_error("summary.csv without exactly one row");
    std::map<std::string, std::string> s;
    for (std::size_t i = 0; i < t.columns.size(); ++i) s[t.columns[i]] = t.rows[0].at(i);
    return s;
}

// Formats with printf rounding to the given number of decimals so that report figures can be
// compared as text with the printed line, e.g. Fixed(12.3456, 2) gives "12.35".
std::string Fixed(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// The time cycle of the sample with the keys at work: the slope raised and
// lowered by hand, a declutched stretch.
TEST(ReportRun, SummaryAgreesWithTheTraceTheResultFileAndTheSummaryLine) {
    test::TempDir tmp;
    const fs::path dir = test::CopySample(tmp);
    test::SetLine(dir / "CONS.VAL", 37, "T");
    const std::string script =
        "100 key L\n110 key L\n120 key L\n300 key l\n400 key C\n420 key F\n500 key T\n";
    test::RunResult r;
    // First run: the trace of 700 frames with the scripted keys. Its standard output is kept in r
    // to compare with the reporting run's output.
    const test::Trace trace = test::RunTrace(tmp, "", dir, script, 700, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    // The same run again, with its report.
    const std::string report = tmp.file("report");
    // The second run passes tmp's script.txt, the frame limit and the folder again. It adds only
    // --report, so its summary line must equal the first run's (checked next).
    const test::RunResult rr =
        RunKravelo({"--headless", "--dir", dir.string(), "--script", tmp.file("script.txt"),
                    "--max-frames", "700", "--report", report},
                   tmp);
    ASSERT_EQ(rr.status, 0) << rr.err;
    EXPECT_EQ(rr.out, r.out);
    auto s = ReadSummary(report + "/summary.csv");
    auto value = [&](const char* column) { return std::stod(s.at(column)); };

    // Rebuilds the report's totals from the trace, one step per row. Brake and road figures are
    // force times distance in joules, and wheel and engine figures are power times seconds; all
    // are divided by 3.6e6 below to get kWh.
    double fuel = 0, metres = 0, brake = 0, road = 0, wheel = 0, engine = 0, time = 0, idle = 0;
    double maxSpeed = 0;
    std::map<int, double> gearTime;
    for (std::size_t i = 0; i < trace.rows.size(); ++i) {
        auto f = [&](const char* c) { return trace.Real(i, c); };
        // Trapezoid distance of a step: with PrevSpeed 10, Speed 12 and Dt 0.5 it is (10 + 12) *
        // 0.5 / 2 = 5.5 m.
        const double d = (f("PrevSpeed") + f("Speed")) * f("Dt") / 2.0;
        fuel += f("FuelFlow") * f("Dt");
        metres += d;
        brake += f("BrakeForce") * d;
        road += f("ResistanceForce") * d;
        // Only driving wheel power counts; a negative value adds nothing.
        wheel += std::max(0.0, f("WheelPower")) * f("Dt");
        engine += f("EngineCurrent") * 120 * f("Dt");
        time += f("Dt");
        if (f("Speed") < kIdleSpeed) idle += f("Dt");
        maxSpeed = std::max(maxSpeed, f("Speed"));
        // Gear time counts only steps at or above kIdleSpeed, so the idle time and the gear times
        // together make up the whole time.
        if (f("Speed") >= kIdleSpeed) gearTime[static_cast<int>(f("Gear"))] += f("Dt");
    }
    // Needs at least one trace row; this run has 700 frames.
    const std::size_t last = trace.rows.size() - 1;
    // Relative tolerance against the expected value b, e.g. b = 2 and rel = 1e-9 allow 2e-9. The
    // 1e-12 floor keeps an expected 0 from needing an exact match of zero width.
    auto near = [](double a, double b, double rel) {
        return std::abs(a - b) <= rel * std::max(std::abs(b), 1e-12);
    };
    EXPECT_EQ(value("steps"), static_cast<double>(trace.rows.size()));
    EXPECT_TRUE(near(value("fuel_l"), fuel, 1e-9)) << value("fuel_l") << " " << fuel;
    EXPECT_TRUE(near(value("distance_km"), metres / 1000, 1e-9));
    // START leaves the emission totals at 0 and the time one step before the first row.
    EXPECT_TRUE(near(value("co_g"), trace.Real(last, "CoTotal"), 1e-12));
    EXPECT_TRUE(near(value("nox_g"), trace.Real(last, "NoxTotal"), 1e-12));
    EXPECT_TRUE(near(value("hc_g"), trace.Real(last, "HcTotal"), 1e-12));
    // Example: a first row with SimTime 0.5 and Dt 0.5 puts the start at 0, so a last SimTime of
    // 350 gives a duration of 350.
    EXPECT_TRUE(near(value("duration_s"),
                     trace.Real(last, "SimTime") - (trace.Real(0, "SimTime") - trace.Real(0, "Dt")),
                     1e-12));
    EXPECT_TRUE(near(value("brake_energy_kwh"), brake / 3.6e6, 1e-9));
    EXPECT_TRUE(near(value("road_load_energy_kwh"), road / 3.6e6, 1e-9));
    EXPECT_TRUE(near(value("wheel_energy_kwh"), wheel / 3.6e6, 1e-9));
    EXPECT_TRUE(near(value("engine_energy_kwh"), engine / 3.6e6, 1e-9));
    EXPECT_TRUE(near(value("idle_share"), idle / time, 1e-9));
    EXPECT_EQ(value("time_share_standstill"), value("idle_share"));
    EXPECT_TRUE(near(value("max_speed_kmh"), 3.6 * maxSpeed, 1e-12));
    double shares = 0;
    // Columns for gears 1 to 10 are all read. A gear never used gets 0 from the map's operator[],
    // and its share must then be 0.
    for (int g = 1; g <= 10; ++g) {
        const double share = value(("time_share_gear_" + std::to_string(g)).c_str());
        EXPECT_TRUE(near(share, gearTime[g] / (time - idle), 1e-9)) << g;
        shares += share;
    }
    // Because every moving step falls in one gear, the shares over the moving time add up to 1.
    EXPECT_NEAR(shares, 1.0, 1e-12);
    EXPECT_GT(brake, 0);  // the run really braked, climbed and idled
    EXPECT_GT(idle, 0);
    EXPECT_EQ(s.at("end_reason"), "max_frames");

    // The summary line prints the same figures, rounded.
    char printed[7][32];
    ASSERT_EQ(
        std::sscanf(rr.out.c_str(),
                    "Sedan START: tid %31[0-9.] s, sträcka %31[0-9.] km, bränsle %31[0-9.] l, "
                    "förbrukning %31[0-9.] l/100 km, CO %31[0-9.] g, NOx %31[0-9.] g, "
                    "HC %31[0-9.] g",
                    printed[0], printed[1], printed[2], printed[3], printed[4], printed[5],
                    printed[6]),
        7)
        << rr.out;
    // Each printed figure must equal the summary value rounded to the decimals the line shows: 2
    // for time, consumption and emissions, 3 for distance and fuel.
    EXPECT_EQ(printed[0], Fixed(value("duration_s"), 2));
    EXPECT_EQ(printed[1], Fixed(value("distance_km"), 3));
    EXPECT_EQ(printed[2], Fixed(value("fuel_l"), 3));
    EXPECT_EQ(printed[3], Fixed(value("fuel_l_per_100km"), 2));
    EXPECT_EQ(printed[4], Fixed(value("co_g"), 2));
    EXPECT_EQ(printed[5], Fixed(value("nox_g"), 2));
    EXPECT_EQ(printed[6], Fixed(value("hc_g"), 2));
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so the per-km and per-100 km figures
    // must be derived from the stored totals by exactly this division.
    EXPECT_DOUBLE_EQ(value("co_g_per_km"), value("co_g") / value("distance_km"));
    EXPECT_DOUBLE_EQ(value("fuel_l_per_100km"), value("fuel_l") * 100 / value("distance_km"));

    // The complementary result file: a row per step, its CO, NOx and HC
    // columns (whole grams) and its brake power x Dt.
    const auto rows = test::Lines(test::ReadFileBytes((dir / "RESULTATP.TXT").string()));
    // Two lines come before the data rows, then there is one row per step.
    ASSERT_EQ(rows.size(), trace.rows.size() + 2);
    double brakeFromFile = 0;
    for (std::size_t i = 2; i < rows.size(); ++i) {
        std::istringstream in(rows[i]);
        double c[15];
        for (double& x : c) in >> x;
        // Column 4 times Dt in seconds, divided by 3600, is summed as kWh and compared with the
        // report's brake energy below.
        brakeFromFile += c[4] * trace.Real(i - 2, "Dt") / 3600;
        // Only the last row carries the final totals. Columns 10 to 12 are whole grams, so both
        // sides are rounded to 0 decimals.
        if (i + 1 == rows.size()) {
            EXPECT_EQ(Fixed(c[10], 0), Fixed(value("co_g"), 0));
            EXPECT_EQ(Fixed(c[11], 0), Fixed(value("nox_g"), 0));
            EXPECT_EQ(Fixed(c[12], 0), Fixed(value("hc_g"), 0));
        }
    }
    // Each row's brake power is rounded to 0.05 kW at most.
    EXPECT_NEAR(brakeFromFile, value("brake_energy_kwh"), 0.05 * time / 3600);

    // The page links every plot, and every plot is there.
    const std::string page = test::ReadFileBytes(report + "/report.html");
    // Each plot in kReportPlots must be linked from report.html and must load as a PNG of
    // kPlotWidth by kPlotHeight.
    for (const ReportPlot& p : kReportPlots) {
        EXPECT_NE(page.find(std::string("<a href=\"") + p.file + "\">"), std::string::npos);
        QImage img;
        EXPECT_TRUE(img.load(QString::fromStdString(report + "/" + p.file), "PNG")) << p.file;
        EXPECT_EQ(img.size(), QSize(kPlotWidth, kPlotHeight)) << p.file;
    }
}

// What ended the run, in the summary; a run without a step reports nothing
// but zeros and empty plots.
TEST(ReportRun, EndReasons) {
    // maxFrames -1 leaves out --max-frames, status is the expected exit status, and noStep marks a
    // run whose figures must all be 0.
    struct Case {
        const char* name;
        std::map<int, std::string> constants;  // lines of CONS.VAL to change
        std::string script;
        int maxFrames;
        int status;
        const char* reason;
        bool noStep;
    } cases[] = {
        {"time cycle to its end", {{37, "T"}}, "", -1, 0, "mode_100", false},
        {"frame limit", {}, "", 50, 0, "max_frames", false},
        {"no frame", {}, "", 0, 0, "max_frames", true},
        {"end time", {{35, "3"}}, "", -1, 0, "end_time", false},
        {"end time before the start", {{35, "0"}}, "", -1, 0, "end_time", true},
        {"end distance", {{36, "30"}}, "", -1, 0, "end_distance", false},
        {"empty tank", {{42, "J"}, {50, "99.999"}}, "", -1, 0, "empty_tank", false},
        {"paused", {}, "20 stopstart\n", -1, 0, "paused", false},
        {"error", {}, "20 load-constants NOSUCH.VAL\n", -1, 1, "error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        const fs::path dir = test::CopySample(tmp);
        // Each pair replaces one whole line of CONS.VAL in the copied folder before the run.
        for (const auto& [line, text] : c.constants) test::SetLine(dir / "CONS.VAL", line, text);
        std::vector<std::string> args = {"--headless", "--dir",    dir.string(),
                                         "--quiet",    "--report", tmp.file("out")};
        if (!c.script.empty()) {
            args.push_back("--script");
            args.push_back(tmp.write("script.txt", c.script));
        }
        if (c.maxFrames >= 0) {
            args.push_back("--max-frames");
            args.push_back(std::to_string(c.maxFrames));
        }
        const test::RunResult r = RunKravelo(args, tmp);
        // The error case exits with 1, yet a summary is still read below for every case.
        EXPECT_EQ(r.status, c.status) << r.err;
        auto s = ReadSummary(tmp.file("out/summary.csv"));
        EXPECT_EQ(s.at("end_reason"), c.reason);
        // Every column except end_reason must parse as a finite number; std::stod throws on text
        // that is not a number.
        for (const auto& [column, text] : s) {
            if (column == "end_reason") continue;
            const double v = std::stod(text);
            EXPECT_TRUE(std::isfinite(v)) << column;
            // Without a step every figure is 0; the point they count from stays.
            if (c.noStep && column.rfind("from_", 0) != 0) {
                EXPECT_EQ(v, 0.0) << column;
            }
        }
        if (!c.noStep) {
            EXPECT_GT(std::stod(s.at("steps")), 0);
        }
        // All plots and the page are written even with no step or an error exit.
        for (const ReportPlot& p : kReportPlots)
            EXPECT_TRUE(fs::is_regular_file(tmp.file("out/") + p.file)) << p.file;
        EXPECT_TRUE(fs::is_regular_file(tmp.file("out/report.html")));
    }
}

// A report folder that cannot be made or written is an error naming it, and
// the result file still holds every row.
TEST(ReportRun, AFolderThatCannotBeWrittenIsAnErrorAndNoRowIsLost) {
    test::TempDir tmp;
    // Two blocked folders: one under a regular file, so it cannot be created, and one holding a
    // directory named summary.csv, so that file cannot be written. The error must name that exact
    // path.
    const std::string blocker = tmp.write("not-a-folder", "x");
    const std::string blocked = tmp.file("blocked");
    fs::create_directories(fs::path(blocked) / "summary.csv");
    struct Case {
        std::string folder, named;
    } cases[] = {
        {blocker + "/out", blocker + "/out"},
        {blocked, blocked + "/summary.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // &c - cases is the case index 0 or 1, so each case gets its own start folder and result
        // file.
        const fs::path dir = test::CopySample(tmp, "start-" + std::to_string(&c - cases));
        const test::RunResult r =
            RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "120", "--report",
                        c.folder, "--trace", tmp.file("trace.csv")},
                       tmp);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        // Despite the failed report, all 120 result rows and trace rows must be on disk.
        EXPECT_EQ(r.out, "");  // no summary line after a failure
        const auto rows = test::Lines(test::ReadFileBytes((dir / "RESULTATP.TXT").string()));
        EXPECT_EQ(rows.size(), 120u + 2);
        EXPECT_EQ(test::ReadTrace(tmp.file("trace.csv")).rows.size(), 120u);
    }
}

// Ctrl-C: the report of the run so far, after every result row.
TEST(ReportRun, CtrlCReportsTheRunSoFar) {
    test::TempDir tmp;
    const fs::path dir = test::CopySample(tmp);
    test::SetLine(dir / "CONS.VAL", 56, "R");  // real time: 40 ms a frame
    const std::string trace = tmp.file("trace.csv");
    const std::string report = tmp.file("out");
    // The program is started with fork and execl so that a signal can reach it while it runs. If
    // exec fails, the child leaves at once with _exit(127) and never returns into the test.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(KRAVELO_BINARY, KRAVELO_BINARY, "--headless", "--quiet", "--dir", dir.c_str(),
              "--trace", trace.c_str(), "--report", report.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // At 40 ms a frame, 600 ms allows at most about 15 frames, fewer once startup time is counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    kill(pid, SIGINT);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    ASSERT_TRUE(WIFEXITED(raw));
    // 130 is 128 plus SIGINT's number 2; the program must end normally with it and not be killed
    // by the signal.
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    const std::size_t steps = test::ReadTrace(trace).rows.size();
    ASSERT_GT(steps, 0u);
    const auto result = test::Lines(test::ReadFileBytes((dir / "RESULTATP.TXT").string()));
    // The result file has its two leading lines plus one row per traced step, so no step is lost
    // on the interrupt.
    EXPECT_EQ(result.size() - 2, steps);
    auto s = ReadSummary(report + "/summary.csv");
    EXPECT_EQ(s.at("end_reason"), "interrupted");
    EXPECT_EQ(std::stod(s.at("steps")), static_cast<double>(steps));
    EXPECT_TRUE(fs::is_regular_file(report + "/report.html"));
}

}  // namespace
}  // namespace kravelo
