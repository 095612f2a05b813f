// The page of a whole sweep as a user makes it: with --report after the
// sweep, from the parts of a split sweep put together with --sweep-report,
// and refused for a file that is no results file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Counts occurrences of what in text, overlapping ones included, since each search restarts one
// byte past the last hit: "aa" in "aaa" counts 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(SweepPage, AfterTheSweepAndFromItsPartsPutTogether) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    // Two masses by two drag areas give four runs, each named from its values, such as m1000d0.5,
    // with CRLF line ends.
    std::string plan = "run,VehicleMass,AirDragArea,CycleType,TimeMode,Dt\r\n";
    for (const char* mass : {"1000", "1300"})
        for (const char* drag : {"0.5", "0.8"})
            plan += std::string("m") + mass + "d" + drag + "," + mass + "," + drag + ",T,D,1\r\n";
    const std::string planFile = tmp.write("plan.csv", plan);
    // Every sweep shares the plan, the sample folder and two jobs; more holds the extra arguments,
    // which are appended after these.
    auto sweep = [&](std::vector<std::string> more) {
        std::vector<std::string> args = {"--sweep", planFile, "--dir", dir.string(), "--jobs", "2"};
        args.insert(args.end(), more.begin(), more.end());
        return RunKravelo(args, tmp);
    };

    RunResult r = sweep({"--out", tmp.file("results.csv"), "--report", tmp.file("page")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = ReadFileBytes(tmp.file("page/sweep.html"));
    // Four figures against each of two settings, embedded and beside the page.
    EXPECT_EQ(Count(page, "data:image/png;base64,"), 8);
    EXPECT_EQ(Count(page, "<script"), 0);
    int pngs = 0;
    // The same eight figures must also exist as PNG files in the page folder; bytes 1 to 3 of a
    // PNG file read "PNG".
    for (const auto& e : fs::directory_iterator(tmp.file("page")))
        if (e.path().extension() == ".png") {
            ++pngs;
            EXPECT_EQ(ReadFileBytes(e.path().string()).substr(1, 3), "PNG") << e.path();
        }
    EXPECT_EQ(pngs, 8);
    EXPECT_NE(page.find("Inställningarnas effekt"), std::string::npos);

    // The parts write no page; put together they make the same one.
    r = sweep({"--out", tmp.file("part1.csv"), "--rows", "1-2", "--report", tmp.file("p1")});
    // A part given --report still succeeds, but it makes no folder and points the user to
    // --sweep-report instead.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(tmp.file("p1")));
    EXPECT_NE(r.err.find("--sweep-report"), std::string::npos) << r.err;
    r = sweep({"--out", tmp.file("part2.csv"), "--rows", "3-4"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The two parts, appended in row order, must equal the whole sweep's results byte for byte, so
    // they can be joined by plain concatenation.
    const std::string whole =
        ReadFileBytes(tmp.file("part1.csv")) + ReadFileBytes(tmp.file("part2.csv"));
    ASSERT_EQ(whole, ReadFileBytes(tmp.file("results.csv")));
    // The joined file is written to all.csv and passed, together with the output folder, as the
    // two operands of --sweep-report.
    r = RunKravelo({"--sweep-report", tmp.write("all.csv", whole), tmp.file("page2")}, tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the PNG figures are compared, each by name against its twin in page2.
    for (const auto& e : fs::directory_iterator(tmp.file("page"))) {
        if (e.path().extension() != ".png") continue;
        EXPECT_EQ(ReadFileBytes(e.path().string()),
                  ReadFileBytes(tmp.file("page2/" + e.path().filename().string())))
            << e.path();
    }
}

TEST(SweepPage, AFileThatIsNoResultsFileIsRefusedByName) {
    TempDir tmp;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {"another CSV",
         {"--sweep-report", tmp.write("andra.csv", "a,b\r\n1,2\r\n"), tmp.file("x")},
         "andra.csv\": det är ingen resultatfil"},
        {"no file", {"--sweep-report", tmp.file("saknas.csv"), tmp.file("x")}, "saknas.csv"},
        {"no folder", {"--sweep-report", tmp.file("andra.csv")}, "--sweep-report"},
    };
    // Each case must fail with status 1, put its expected text on stderr, and leave no page
    // behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunKravelo(c.args, tmp);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(tmp.file("x/sweep.html")));
    }
}

}  // namespace
}  // namespace kravelo
