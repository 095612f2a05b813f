// The run report without its plots: the history, the summary figures,
// "summary.csv" and the report page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/errors.h"
#include "report/report.h"
#include "tests/support/e2e_support.h"
#include "tests/support/report_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::RecordStep;
using test::StepValues;

// Three steps worked out by hand below: standing, pulling away in first
// gear, braking in second.
RunHistory ThreeStepRun() {
    // Begin is given the started model before any step, so each figure counts from where that
    // model stands; the test without Begin below expects the first recorded step itself to add no
    // fuel.
    RunHistory h;
    Model m = test::StartedModel();
    h.Begin(m);
    StepValues standing;
    standing.dt = 0.5;
    standing.speed = 0.001;
    standing.fuelFlow = 0.0002;
    standing.efficiency = 10;
    standing.gear = 1;
    standing.wheelPower = -400;
    standing.resistance = 150;
    standing.engineCurrent = 5;
    standing.co = 0.1;
    standing.nox = 0.01;
    standing.hc = 0.02;
    // At 0.001 m/s this step is below the 0.1 m/s idle limit, so it counts as standing, and its
    // gear 1 adds nothing to any gear share.
    RecordStep(h, m, standing);
    // The copy keeps standing's dt of 0.5, gear 1, nox and hc, so only the fields set below
    // differ.
    StepValues pulling = standing;
    pulling.speed = 2;
    pulling.targetSpeed = 3;
    pulling.fuelFlow = 0.001;
    pulling.efficiency = 20;
    pulling.wheelPower = 9000;
    pulling.resistance = 200;
    pulling.engineCurrent = 80;
    pulling.co = 0.3;
    RecordStep(h, m, pulling);
    // Copied from standing, not from pulling, so pulling's targetSpeed and positive wheel power do
    // not carry into the braking step; brakeForce is set on this step only.
    StepValues braking = standing;
    braking.dt = 1.0;
    braking.speed = 1;
    braking.fuelFlow = 0.0004;
    braking.efficiency = 25;
    braking.gear = 2;
    braking.wheelPower = -100;
    braking.brakeForce = 3000;
    braking.resistance = 180;
    braking.engineCurrent = 10;
    braking.co = 0.2;
    RecordStep(h, m, braking);
    return h;
}

TEST(ReportSummary, FiguresOfAShortRunAsWorkedOutByHand) {
    // The end reason is passed through as given and comes back as endReason, checked after the
    // loop.
    const RunSummary s = Summarize(ThreeStepRun(), "max_frames");
    // Step distances (PrevSpeed + Speed) x Dt / 2: 0.0005, 0.50025 and 1.5 m.
    const double metres = 2.00075;
    // Each case pairs a column with its value worked out from the three steps; for example
    // max_speed_kmh is the top speed 2 m/s × 3.6 = 7.2.
    struct Case {
        const char* column;
        double expected;
    } cases[] = {
        {"duration_s", 2.0},
        {"distance_km", metres / 1000},
        {"fuel_l", 0.001},  // 0.0002 x 0.5 + 0.001 x 0.5 + 0.0004 x 1
        {"fuel_l_per_100km", 0.001 * 100000 / metres},
        {"co_g", 0.6},
        {"nox_g", 0.03},
        {"hc_g", 0.06},
        {"co_g_per_km", 0.6 * 1000 / metres},
        {"nox_g_per_km", 0.03 * 1000 / metres},
        {"hc_g_per_km", 0.06 * 1000 / metres},
        {"mean_speed_kmh", 3.6 * metres / 2.0},
        {"max_speed_kmh", 7.2},
        {"idle_share", 0.25},              // 0.5 s of 2 s below 0.1 m/s
        {"mean_engine_efficiency", 0.21},  // (0.0001 x 10 + 0.0005 x 20 + 0.0004 x 25) / 0.001 %
        {"engine_energy_kwh", 120 * (5 * 0.5 + 80 * 0.5 + 10 * 1.0) / 3.6e6},
        {"wheel_energy_kwh", 9000 * 0.5 / 3.6e6},  // the negative steps do not count
        {"brake_energy_kwh", 3000 * 1.5 / 3.6e6},
        {"road_load_energy_kwh", (150 * 0.0005 + 200 * 0.50025 + 180 * 1.5) / 3.6e6},
        {"time_share_standstill", 0.25},
        // Of the 1.5 s in motion: 0.5 s in first gear, 1 s in second; the
        // standing step in first counts in no gear.
        {"time_share_gear_1", 0.5 / 1.5},
        {"time_share_gear_2", 1.0 / 1.5},
        {"time_share_gear_3", 0.0},
        {"time_share_gear_10", 0.0},
        {"steps", 3},
        {"from_time_s", 10},  // where StartedModel stands at START
        {"from_distance_km", 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The tolerance is relative for values above 1 and absolute below it, so figures near
        // 0.002 kWh are still held to 1e-10.
        EXPECT_NEAR(s.Value(c.column), c.expected, 1e-10 * std::max(1.0, std::abs(c.expected)));
    }
    EXPECT_EQ(s.endReason, "max_frames");
    // The columns come once each, with a unit in every name but the count.
    std::vector<std::string> names;
    for (const SummaryFigure& f : s.figures) names.push_back(f.column);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // On the sorted copy, adjacent_find returns end() only when no name appears twice.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The cases above check 26 of these 32 figures.
    EXPECT_EQ(names.size(), 32u);
}

// A quotient whose divisor is 0 gives 0: a run without steps, and one whose
// steps cover no distance, burn no fuel and take no time.
TEST(ReportSummary, ZeroDivisorsGiveZeroNeverInfOrNan) {
    // Begun but with no step recorded, so every total is zero.
    RunHistory none;
    none.Begin(test::StartedModel());
    RunHistory still;
    Model m = test::StartedModel();
    // The started model is made to stand, so the zero-speed steps below begin from 0 m/s and cover
    // no distance.
    m.sim.Speed = 0;
    still.Begin(m);
    StepValues nothing;
    // With dt 0 each step adds no time and no fuel, so time, distance and fuel divisors are all 0
    // while steps is 3.
    nothing.dt = 0;
    nothing.speed = 0;
    nothing.gear = 0;
    for (int i = 0; i < 3; ++i) RecordStep(still, m, nothing);

    test::TempDir tmp;
    for (const RunHistory* h : {&none, &still}) {
        const RunSummary s = Summarize(*h, "end_time");
        for (const SummaryFigure& f : s.figures) {
            SCOPED_TRACE(f.column);
            EXPECT_TRUE(std::isfinite(f.value));
            // Every figure but the count and the point they count from.
            if (f.column != "steps" && f.column.rfind("from_", 0) != 0) {
                EXPECT_EQ(f.value, 0.0);
            }
        }
        ASSERT_NO_THROW(WriteSummaryCsv(s, tmp.file("summary.csv")));
        std::string text = test::ReadFileBytes(tmp.file("summary.csv"));
        // Lower-casing lets the two finds below catch "inf" and "nan" in any letter case.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    }
}

TEST(ReportSummary, CsvIsOneHeaderAndOneRowThatReadBackExactly) {
    // An end reason holding a comma and quotes must be quoted when written and come back
    // unchanged, as the last assertion checks.
    RunSummary s = Summarize(ThreeStepRun(), "x,\"y\"");
    test::TempDir tmp;
    ASSERT_NO_THROW(WriteSummaryCsv(s, tmp.file("summary.csv")));
    const test::Trace csv = test::ReadTrace(tmp.file("summary.csv"));
    ASSERT_EQ(csv.rows.size(), 1u);
    // One column more than the figures: end_reason is written last.
    ASSERT_EQ(csv.columns.size(), s.figures.size() + 1);
    for (std::size_t i = 0; i < s.figures.size(); ++i) {
        EXPECT_EQ(csv.columns[i], s.figures[i].column);
        // Exact equality after stod needs each figure written with enough digits to read back to
        // the same double.
        EXPECT_EQ(std::stod(csv.rows[0][i]), s.figures[i].value) << s.figures[i].column;
    }
    EXPECT_EQ(csv.columns.back(), "end_reason");
    EXPECT_EQ(csv.rows[0].back(), "x,\"y\"");
}

TEST(ReportHistory, KeepsSamplesSinceStartAndTheTimeEachStandsFor) {
    const RunHistory h = ThreeStepRun();
    ASSERT_EQ(h.size(), 3u);
    // Each sample's time is the sum of dt so far: 0.5, 1.0, 2.0; samples hold floats, hence
    // FLOAT_EQ.
    EXPECT_FLOAT_EQ(h[0].time, 0.5f);
    EXPECT_FLOAT_EQ(h[2].time, 2.0f);
    // Distance, fuel and co on a sample are running totals and end at the summary's 2.00075 m and
    // 0.001 l.
    EXPECT_FLOAT_EQ(h[2].distance, 2.00075f);
    EXPECT_FLOAT_EQ(h[2].fuel, 0.001f);
    // 0.6 is 0.1 + 0.3 + 0.2, the step values added without the dt weighting that fuel gets.
    EXPECT_FLOAT_EQ(h[2].co, 0.6f);
    // Sample 1 is the pulling step, the only one given a target speed.
    EXPECT_FLOAT_EQ(h[1].targetSpeed, 3.0f);
    EXPECT_EQ(h[2].gear, 2);
    EXPECT_FLOAT_EQ(h[2].dt, 1.0f);
}

// Past kMaxSamples every second sample goes; the totals stay exact and the
// samples still stand for (nearly) the whole time.
TEST(ReportHistory, ThinsOutALongRunAndKeepsItsTotalsExact) {
    RunHistory h;
    Model m = test::StartedModel();
    h.Begin(m);
    StepValues v;
    v.dt = 0.04;
    v.speed = 10;
    v.fuelFlow = 0.001;
    // 1001 steps past kMaxSamples force at least one thinning.
    const std::size_t steps = RunHistory::kMaxSamples + 1001;
    for (std::size_t i = 0; i < steps; ++i) {
        v.mapX = static_cast<int>(i % 300);
        RecordStep(h, m, v);
    }
    EXPECT_LE(h.size(), RunHistory::kMaxSamples);
    // Stride 2 means one sample is now kept for every two steps.
    EXPECT_EQ(h.stride(), 2);
    EXPECT_EQ(h.totals().steps, static_cast<int64_t>(steps));
    double sampled = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        sampled += h[i].dt;
        if (i > 0) {
            // After thinning the kept samples must still be in time order.
            ASSERT_GT(h[i].time, h[i - 1].time) << i;
        }
    }
    const double total = h.totals().stepTime;
    // The totals go on counting every step, so stepTime is exactly steps × 0.04 s.
    EXPECT_NEAR(total, steps * 0.04, 1e-6);
    EXPECT_LE(sampled, total * (1 + 1e-5));
    // The lower bound leaves room for up to one stride of recent steps that no kept sample covers
    // yet.
    EXPECT_GE(sampled, total * (1 - 1e-5) - 0.04 * h.stride());
    // Fuel comes from the totals, not the samples: steps × 0.04 s × 0.001 l/s.
    EXPECT_NEAR(Summarize(h, "").Value("fuel_l"), steps * 0.04 * 0.001, 1e-9);
    // Begin starts a new run from nothing.
    h.Begin(m);
    EXPECT_EQ(h.size(), 0u);
    EXPECT_EQ(h.stride(), 1);
}

TEST(ReportHistory, WithoutBeginTheRunCountsFromItsFirstRecordedStep) {
    RunHistory h;
    Model m = test::StartedModel();
    StepValues v;
    v.speed = 4;
    v.fuelFlow = 0.01;
    RecordStep(h, m, v);
    RecordStep(h, m, v);
    // 0.005 is the second step's fuel alone, so the first step served only as the starting point.
    EXPECT_NEAR(Summarize(h, "").Value("fuel_l"), 0.005, 1e-13);  // the second step only
}

TEST(ReportEndReason, SaysWhatEndedTheRun) {
    struct Case {
        const char* name;
        // The capture-free lambdas below convert to this plain function pointer.
        void (*set)(Model&);
        const char* expected;
    } cases[] = {
        {"running", [](Model&) {}, ""},
        {"mode 100", [](Model& m) { m.sim.ModeCode = 100; }, "mode_100"},
        {"end time", [](Model& m) { m.sim.SimTime = m.cfg.EndTime; }, "end_time"},
        {"end distance", [](Model& m) { m.sim.TotalDistance = 2e6; }, "end_distance"},
        {"paused", [](Model& m) { m.disp.TimerEnabled = false; }, "paused"},
        {"empty tank",
         [](Model& m) {
             m.disp.TimerEnabled = false;
             // With the timer off and StopOnEmptyTank 'j', a negative fuel level gives empty_tank
             // rather than paused.
             m.cfg.StopOnEmptyTank = 'j';
             m.sim.FuelLeft = -0.001;
         },
         "empty_tank"},
        {"empty tank, no stop",
         [](Model& m) {
             // With 'N' and the timer running, the same negative fuel level ends nothing and the
             // reason is empty.
             m.cfg.StopOnEmptyTank = 'N';
             m.sim.FuelLeft = -0.001;
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case; an end time of 100 s and an end distance of 1e6 m are
        // reached only by the cases that set them, such as 2e6 m.
        Model m;
        m.cfg.EndTime = 100;
        m.cfg.EndDistance = 1e6;
        m.disp.TimerEnabled = true;
        c.set(m);
        EXPECT_EQ(EndReasonOf(m), c.expected);
    }
}

TEST(ReportPage, Base64AsTheStandardGivesIt) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : vectors) EXPECT_EQ(Base64(in), out) << in;
    // The length is passed because the third byte is zero; four bytes leave one byte over, hence
    // "==".
    EXPECT_EQ(Base64(std::string("\xff\xfe\x00\x80", 4)), "//4AgA==");
}

// Fake PNG files with every byte value, so that the embedding is checked
// byte for byte.
std::vector<ReportPlot> WriteFakePlots(const std::string& folder) {
    std::string bytes;
    // Every byte value from 0 to 255 once; the number appended below makes each file different, so
    // a plot embedded under the wrong name fails.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    int n = 0;
    for (const ReportPlot& p : kReportPlots)
        test::WriteFileBytes(folder + "/" + p.file, bytes + std::to_string(n++));
    return {kReportPlots.begin(), kReportPlots.end()};
}

TEST(ReportPage, OnePageWithTheTableAndEveryPlotEmbeddedAndLinked) {
    test::TempDir tmp;
    const std::string folder = tmp.path().string();
    const std::vector<ReportPlot> plots = WriteFakePlots(folder);
    ReportContext ctx;
    // HTML special characters in the name must come out escaped, as checked after the plots.
    ctx.carName = "Bil <&> \"ett\"";
    // The comma is expected in the table's figures, as in "25,0" below.
    ctx.decimalSeparator = ',';
    const RunSummary s = Summarize(ThreeStepRun(), "mode_100");
    ASSERT_NO_THROW(WriteReportHtml(s, ctx, plots, folder));
    const std::string page = test::ReadFileBytes(tmp.file("report.html"));

    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The page, in any letter case, has no script tag, javascript: link or onload attribute.
    EXPECT_EQ(lower.find("<script"), std::string::npos);
    EXPECT_EQ(lower.find("javascript:"), std::string::npos);
    EXPECT_EQ(lower.find("onload="), std::string::npos);
    // Each plot must be both linked by file name and embedded as its own bytes in Base64.
    for (const ReportPlot& p : plots) {
        SCOPED_TRACE(p.file);
        EXPECT_NE(page.find(std::string("<a href=\"") + p.file + "\">"), std::string::npos);
        const std::string png = test::ReadFileBytes(folder + "/" + p.file);
        EXPECT_NE(page.find("src=\"data:image/png;base64," + Base64(png) + "\""),
                  std::string::npos);
    }
    for (const SummaryFigure& f : s.figures) EXPECT_NE(page.find(f.label), std::string::npos);
    EXPECT_NE(page.find("Bil &lt;&amp;&gt; &quot;ett&quot;"), std::string::npos);
    EXPECT_EQ(page.find("Bil <&>"), std::string::npos);
    // Figures with the user's decimal separator: 25 % of the time standing.
    EXPECT_NE(page.find(">25,0</td><td>%</td>"), std::string::npos);
    EXPECT_NE(page.find("körcykelns slut"), std::string::npos);
}

TEST(ReportPage, AMissingPlotFileIsAnErrorNamingIt) {
    test::TempDir tmp;
    const std::vector<ReportPlot> plots = WriteFakePlots(tmp.path().string());
    // Only this one plot file is gone, so the error must come from it.
    std::filesystem::remove(tmp.file("map.png"));
    const std::string error = test::Thrown<IoError>([&] {
        WriteReportHtml(Summarize(ThreeStepRun(), ""), ReportContext{}, plots, tmp.path().string());
    });
    // The message holds the full path of the missing file.
    EXPECT_NE(error.find(tmp.file("map.png")), std::string::npos) << error;
}

// A folder that cannot be made, and files that cannot be written in it.
TEST(ReportFolder, WhatCannotBeWrittenIsAnErrorNamingIt) {
    test::TempDir tmp;
    // A regular file, used below both as the folder and as a folder's parent, so neither can be
    // made.
    const std::string file = tmp.write("a-file", "x");
    struct Case {
        std::string folder;
        std::string blocked;  // a folder standing where a file must go
        std::string named;
    } cases[] = {
        {file + "/report", "", file + "/report"},
        {file, "", file},
        {tmp.file("one"), "summary.csv", "summary.csv"},
        {tmp.file("two"), "report.html", "report.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.blocked);
        // A folder made under the name of an output file makes writing that file fail.
        if (!c.blocked.empty()) std::filesystem::create_directories(c.folder + "/" + c.blocked);
        const std::string error = test::Thrown<std::runtime_error>(
            [&] { WriteReport(ThreeStepRun(), ReportContext{}, "", c.folder, nullptr); });
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(ReportFolder, IsMadeWithItsParents) {
    test::TempDir tmp;
    // Three levels that do not exist yet below the temporary folder.
    const std::string folder = tmp.file("a/b/c");
    ASSERT_NO_THROW(WriteReport(ThreeStepRun(), ReportContext{}, "end_time", folder, nullptr));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/summary.csv"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/report.html"));
}

// The README's table of the summary has a row for every column.
TEST(ReportReadme, HasARowForEveryColumn) {
    const std::string readme = test::ReadFileBytes((test::SourceDir() / "README.md").string());
    std::string firstCells;  // the first cell of every table row
    for (const std::string& line : test::Lines(readme))
        if (line.rfind("| `", 0) == 0) firstCells += line.substr(0, line.find('|', 1)) + "\n";
    std::vector<std::string> columns = {"end_reason"};
    // An empty history still yields every figure, so all column names are listed.
    for (const SummaryFigure& f : Summarize(RunHistory{}, "").figures) {
        // The gears 2 to 9 are the "…" of one row.
        if (f.column.rfind("time_share_gear_", 0) == 0 && f.column != "time_share_gear_1" &&
            f.column != "time_share_gear_10")
            continue;
        columns.push_back(f.column);
    }
    for (const std::string& c : columns)
        EXPECT_NE(firstCells.find("`" + c + "`"), std::string::npos) << c;
}

}  // namespace
}  // namespace kravelo
