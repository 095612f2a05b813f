// The run report of a drive that jumps: a snapshot loaded during the run,
// or a constants file with another time and distance. The report counts
// from the loaded point, never across the jump, and says from where.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::map<std::string, std::string> ReadSummary(const std::string& path) {
    const Trace t = ReadTrace(path);
    std::map<std::string, std::string> row;
    if (t.rows.size() != 1) throw std::runtime_error(path + ": not one row");
    for (std::size_t i = 0; i < t.columns.size(); ++i) row[t.columns[i]] = t.rows[0][i];
    return row;
}

bool Near(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

TEST(ReportAfterALoad, CountsFromTheLoadedPointAndSaysSo) {
    struct Case {
        const char* name;
        std::string script;  // the load comes before frame `loadFrame`
        int loadFrame;
        const char* pageWords;  // what the page says the figures count from
    } cases[] = {
        {"snapshot", "500 save-snapshot SNAP.SAV\n1001 load-snapshot SNAP.SAV\n", 1001,
         "den hämtade ögonblicksbilden"},
        {"constants", "301 load-constants B.VAL\n", 301, "den hämtade konstantfilen"},
    };
    constexpr int kFrames = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const fs::path dir = CopySample(tmp);
        // Another constants file: the same settings at another time and distance.
        fs::copy_file(dir / "CONS.VAL", dir / "B.VAL");
        SetLine(dir / "B.VAL", 45, "5000");
        SetLine(dir / "B.VAL", 47, "70000");
        const std::string report = tmp.file("report");
        const RunResult r =
            RunKravelo({"--headless", "--dir", dir.string(), "--quiet", "--script",
                        tmp.write("script.txt", c.script), "--trace", tmp.file("trace.csv"),
                        "--max-frames", std::to_string(kFrames), "--report", report},
                       tmp);
        ASSERT_EQ(r.status, 0) << r.err;
        const Trace trace = ReadTrace(tmp.file("trace.csv"));
        ASSERT_EQ(trace.rows.size(), static_cast<std::size_t>(kFrames));
        const std::size_t first = static_cast<std::size_t>(c.loadFrame - 1);  // its row

        // The sums of the steps after the load, and where the first began.
        double seconds = 0, metres = 0;
        for (std::size_t i = first; i < trace.rows.size(); ++i) {
            seconds += trace.Real(i, "Dt");
            metres +=
                (trace.Real(i, "PrevSpeed") + trace.Real(i, "Speed")) * trace.Real(i, "Dt") / 2;
        }
        const double fromTime = trace.Real(first, "SimTime") - trace.Real(first, "Dt");
        const double firstStep = (trace.Real(first, "PrevSpeed") + trace.Real(first, "Speed")) *
                                 trace.Real(first, "Dt") / 2;
        const double fromMetres = trace.Real(first, "TotalDistance") - firstStep;
        const std::size_t last = trace.rows.size() - 1;

        const auto s = ReadSummary(report + "/summary.csv");
        auto value = [&](const char* column) { return std::stod(s.at(column)); };
        EXPECT_EQ(value("steps"), kFrames - c.loadFrame + 1);
        EXPECT_TRUE(Near(value("duration_s"), seconds)) << value("duration_s") << " " << seconds;
        EXPECT_TRUE(Near(value("distance_km"), metres / 1000)) << value("distance_km");
        EXPECT_TRUE(Near(value("from_time_s"), fromTime))
            << value("from_time_s") << " " << fromTime;
        EXPECT_TRUE(Near(value("from_distance_km"), fromMetres / 1000))
            << value("from_distance_km");
        EXPECT_TRUE(Near(value("from_time_s") + value("duration_s"), trace.Real(last, "SimTime")));
        if (std::string(c.name) == "constants") {
            // The file's time and distance, moved on by the clock's resynchronisation.
            EXPECT_GE(value("from_time_s"), 5000);
            EXPECT_LT(value("from_time_s"), 5001);
            EXPECT_NEAR(value("from_distance_km"), 70, 1e-9);
        } else {
            // The snapshot's time lies before the time the run had reached.
            EXPECT_LT(value("from_time_s"), trace.Real(first - 1, "SimTime"));
        }
        const std::string page = ReadFileBytes(report + "/report.html");
        EXPECT_NE(page.find(c.pageWords), std::string::npos);
    }
}

}  // namespace
}  // namespace kravelo
