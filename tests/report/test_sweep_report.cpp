// The page of a whole sweep, made from results files written here: what it
// reads, the least-squares effects, the plots' lines, and what it says of
// inputs that leave nothing to plot.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/errors.h"
#include "report/sweep_report.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

// A results file as a sweep writes it: `settings` varied, each run with its
// values and some figures (the others 0); a run with an error has none.
struct PlannedRun {
    std::vector<std::string> values;
    std::map<std::string, double> figures;
    std::string error;  // non-empty: the run failed
};

std::string Results(const std::vector<std::string>& settings, const std::vector<PlannedRun>& runs) {
    const std::string figures = SummaryCsvHeader(Summarize(RunHistory(false), ""));
    std::vector<std::string> columns;
    std::string c;
    for (char ch : figures) {
        if (ch == ',') {
            columns.push_back(c);
            c.clear();
        } else {
            c += ch;
        }
    }
    std::string text = "run,";
    for (const std::string& s : settings) text += s + ",";
    text += figures + "end_reason,error\r\n";
    int n = 0;
    for (const PlannedRun& r : runs) {
        text += "r" + std::to_string(++n) + ",";
        for (const std::string& v : r.values) text += v + ",";
        for (const std::string& col : columns) {
            if (r.error.empty()) {
                auto it = r.figures.find(col);
                text += it == r.figures.end() ? "0" : CsvExactNumber(it->second);
            }
            text += ",";
        }
        text += r.error.empty() ? "mode_100,\r\n" : "error," + r.error + "\r\n";
    }
    return text;
}

// Consumption and emissions that are linear in mass and drag area.
PlannedRun Linear(double mass, double drag) {
    return {{CsvExactNumber(mass), CsvExactNumber(drag)},
            {{"fuel_l_per_100km", 2 + 0.004 * mass + 3 * drag},
             {"co_g_per_km", 1 + 0.001 * mass},
             {"nox_g_per_km", 0.5 * drag},
             {"hc_g_per_km", 0.1}},
            ""};
}

TEST(SweepReport, EffectsAndLinesOfOneAndOfTwoVariedSettings) {
    // One setting: three masses.
    {
        std::vector<PlannedRun> runs;
        for (double m : {1000.0, 1200.0, 1400.0}) {
            PlannedRun r = Linear(m, 0.6);
            r.values.pop_back();
            runs.push_back(r);
        }
        const SweepAnalysis a =
            AnalyseSweep(ReadSweepResults(Results({"VehicleMass"}, runs), "r.csv"));
        ASSERT_EQ(a.effectSettings, std::vector<std::string>{"VehicleMass"});
        EXPECT_NEAR(a.effects[0][0].perUnit, 0.004, 1e-12);  // l/100 km per kg
        EXPECT_NEAR(a.effects[0][0].overRange, 0.004 * 400, 1e-9);
        EXPECT_NEAR(a.effects[0][1].perUnit, 0.001, 1e-12);
        EXPECT_NEAR(a.effects[0][3].perUnit, 0, 1e-12);
        ASSERT_EQ(a.plots.size(), kSweepFigureCount);
        ASSERT_EQ(a.plots[0].series.size(), 1u);
        EXPECT_EQ(a.plots[0].series[0].points.size(), 3u);
        EXPECT_TRUE(a.notes.empty());
    }
    // Two settings on a grid: each effect found apart from the other; the
    // plots against one have a line for each value of the other.
    {
        std::vector<PlannedRun> runs;
        for (double m : {1000.0, 1200.0, 1400.0})
            for (double d : {0.5, 0.7}) runs.push_back(Linear(m, d));
        const SweepAnalysis a =
            AnalyseSweep(ReadSweepResults(Results({"VehicleMass", "AirDragArea"}, runs), "r.csv"));
        EXPECT_TRUE(a.jointFit);
        ASSERT_EQ(a.effects.size(), 2u);
        EXPECT_NEAR(a.effects[0][0].perUnit, 0.004, 1e-12);
        EXPECT_NEAR(a.effects[1][0].perUnit, 3, 1e-9);
        EXPECT_NEAR(a.effects[1][2].perUnit, 0.5, 1e-9);
        EXPECT_NEAR(a.effects[0][2].perUnit, 0, 1e-12);
        ASSERT_EQ(a.plots.size(), 2 * kSweepFigureCount);
        EXPECT_EQ(a.plots[0].series.size(), 2u);  // against mass: one line per drag area
        EXPECT_EQ(a.plots[0].series[0].points.size(), 3u);
        EXPECT_EQ(a.plots[kSweepFigureCount].series.size(), 3u);  // against drag: per mass
        EXPECT_FALSE(a.plots[0].points);
    }
    // More than eight values of the second setting: points on a colour scale.
    {
        std::vector<PlannedRun> runs;
        for (int m = 0; m < 12; ++m)
            for (double d : {0.5, 0.7}) runs.push_back(Linear(1000 + 10 * m, d));
        const SweepAnalysis a =
            AnalyseSweep(ReadSweepResults(Results({"VehicleMass", "AirDragArea"}, runs), "r.csv"));
        const SweepPlot& againstDrag = a.plots[kSweepFigureCount];
        EXPECT_TRUE(againstDrag.points);
        std::size_t points = 0;
        for (const SweepSeries& s : againstDrag.series) {
            EXPECT_GE(s.shade, 0);
            EXPECT_LE(s.shade, 1);
            points += s.points.size();
        }
        EXPECT_EQ(points, runs.size());
    }
}

// Inputs that leave nothing (or less) to plot: the page says so, in words.
TEST(SweepReport, APageThatSaysWhyForInputsWithNothingToPlot) {
    std::vector<PlannedRun> failed = {{{"1000"}, {}, "Fel i filen \"x.tab\": saknas"},
                                      {{"1200"}, {}, "Fel i filen \"y.tab\": saknas"}};
    std::vector<PlannedRun> single = {Linear(1000, 0.6)};
    std::vector<PlannedRun> oneValue = {Linear(1000, 0.6), Linear(1200, 0.6), Linear(1400, 0.6)};
    struct Case {
        const char* name;
        std::string results;
        std::vector<std::string> said;
        std::size_t plots;
    } cases[] = {
        {"every run failed",
         Results({"VehicleMass"}, failed),
         {"Ingen av de 2 körningarna lyckades", "Misslyckade körningar", "x.tab", "y.tab"},
         0},
        {"a single run",
         Results({"VehicleMass", "AirDragArea"}, single),
         {"Bara en körning lyckades", "har bara ett värde (1000)"},
         0},
        {"a setting with one value",
         Results({"VehicleMass", "AirDragArea"}, oneValue),
         {"har bara ett värde (0.6)"},
         kSweepFigureCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepResults r = ReadSweepResults(c.results, "r.csv");
        EXPECT_EQ(AnalyseSweep(r).plots.size(), c.plots);
        test::TempDir tmp;
        const std::string folder = tmp.file("sida");
        // Without a plot writer the page is all there is.
        ASSERT_NO_THROW(WriteSweepReport(r, folder, nullptr, '.'));
        const std::string page = test::ReadFileBytes(folder + "/sweep.html");
        for (const std::string& words : c.said)
            EXPECT_NE(page.find(words), std::string::npos) << words;
        EXPECT_EQ(page.find("<script"), std::string::npos);
    }
}

TEST(SweepReport, AFileThatIsNoResultsFileIsAnErrorNamingItAndTheLine) {
    PlannedRun one = Linear(1000, 0.6);
    one.values.pop_back();
    const std::string good = Results({"VehicleMass"}, {one});
    std::string badFigure = good;
    badFigure.replace(badFigure.find("\r\nr1,1000,") + 10, 1, "x");
    struct Case {
        const char* name;
        std::string text;
        const char* said;
    } cases[] = {
        {"another CSV", "a,b\r\n1,2\r\n", "ingen resultatfil från kravelo --sweep"},
        {"empty", "", "ingen resultatfil från kravelo --sweep"},
        {"only the header", good.substr(0, good.find("\r\n") + 2), "ingen körning"},
        {"a short row", good + "r9,1\r\n", "rad 3: 2 fält"},
        {"a figure that is no number", badFigure, "rad 2: kolumnen duration_s"},
        {"an open quote", good + "\"r9\r\n", "rad 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error =
            test::Thrown<ParseError>([&] { ReadSweepResults(c.text, "mina.csv"); });
        EXPECT_NE(error.find("\"mina.csv\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kravelo
