// A run saved with "Spara konstanter och variabler som" and loaded again
// with "Hämta" -> "Konstanter och variabler" goes on where it was saved, on
// either kind of drive cycle, whether it is loaded before START in a fresh
// program or in the middle of another run on another cycle file.
//
// What "goes on where it was saved" means here, column by column:
// - The snapshot keeps reals to 15 significant digits, so a loaded run starts
//   from values that differ from the saved ones in their last bits. Reals are
//   therefore compared to 1e-9 relative (what the rounding leaves after a few
//   hundred steps is below 1e-11); integers, characters and texts (StepCount,
//   Gear, ModeCode, CycleType, MapPointX, KeyCommand, Message ...) exactly.
// - The commands resynchronise the clock by running the time step with the
//   run paused. While the loaded run stands in state "G" that step moves
//   SimTime and CycleTime on by one Dt, as a resumed pause does: a load before
//   START does it once, a load during a run twice (the load, then the
//   dashboard redrawn for the run that goes on), and so does a save during a
//   run. So the reference for a loaded run is the run that was never saved,
//   paused and resumed the same number of times at the frame of the save:
//   one Stop/Start pair for a load before START, two for a load during a run.
//   Against those references SimTime and CycleTime agree like any real; on a
//   time cycle this matters, since CycleTime picks the row.
// - Two loads of one snapshot under the same clock history agree bit for bit,
//   whatever was open before.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Columns compared exactly even when loaded values differ in their last bits.
const std::set<std::string> kExactColumns = {
    "StepCount",      "ModeCode",       "PrevModeCode", "CycleType",  "DriveMode",
    "SlopeMode",      "TimeMode",       "Gear",         "GearMode",   "SteeringPos",
    "HeadingError",   "LateralOffset",  "MapPointX",    "MapPointY",  "KeyCommand",
    "Message",        "RoadHeadingInt", "CruiseSteps",  "BrakeSteps", "CoFactorMilli",
    "NoxFactorMilli", "HcFactorMilli"};

bool Close(const std::string& a, const std::string& b) {
    char* ea = nullptr;
    char* eb = nullptr;
    const double x = std::strtod(a.c_str(), &ea);
    const double y = std::strtod(b.c_str(), &eb);
    if (a.empty() || b.empty() || *ea || *eb) return false;
    return std::fabs(x - y) <= 1e-9 * std::fmax(std::fabs(x), std::fabs(y)) + 1e-12;
}

// `count` rows of `got` from row g0 against `want` from row w0, every column.
::testing::AssertionResult SameRows(const Trace& want, std::size_t w0, const Trace& got,
                                    std::size_t g0, std::size_t count, bool bitExact) {
    if (want.columns != got.columns) return ::testing::AssertionFailure() << "other columns";
    if (want.rows.size() < w0 + count || got.rows.size() < g0 + count)
        return ::testing::AssertionFailure()
               << "too few rows: " << want.rows.size() << " and " << got.rows.size();
    for (std::size_t k = 0; k < count; ++k) {
        const auto& w = want.rows[w0 + k];
        const auto& g = got.rows[g0 + k];
        for (std::size_t c = 0; c < want.columns.size(); ++c) {
            const std::string& name = want.columns[c];
            const bool exact = bitExact || kExactColumns.count(name) > 0;
            if (exact ? w[c] == g[c] : Close(w[c], g[c])) continue;
            return ::testing::AssertionFailure()
                   << name << " differs " << k
                   << " rows after the start of the comparison (StepCount " << w[0] << "): want "
                   << w[c] << ", got " << g[c];
        }
    }
    return ::testing::AssertionSuccess();
}

std::string Repeat(const std::string& line, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

struct Case {
    const char* name;
    bool timeCycle;  // the saved run drives the time cycle (else the distance cycle)
    int frame;       // the snapshot is saved before this tick, after the one before
};

class SnapshotContinuation : public ::testing::TestWithParam<Case> {};

TEST_P(SnapshotContinuation, LoadedRunGoesOnAsTheRunThatWasNeverSaved) {
    const Case& c = GetParam();
    constexpr int kAfter = 250;  // ticks compared after the load
    const int n = c.frame;
    TempDir tmp;
    // Two start folders: the sample drives the distance cycle, its copy with
    // cycle type T the time cycle.
    const fs::path distance = CopySample(tmp, "distance");
    const fs::path time = CopySample(tmp, "time");
    SetLine(time / "CONS.VAL", 37, "T");
    const fs::path& home = c.timeCycle ? time : distance;
    const fs::path& other = c.timeCycle ? distance : time;
    const std::string snap = tmp.file("run.snp");
    const std::string at = std::to_string(n);

    const Trace saved =
        RunTrace(tmp, "saved", home, at + " save-snapshot " + snap + "\n", n + kAfter - 1);
    const Trace once = RunTrace(tmp, "once", home, Repeat(at + " stopstart\n", 2), n + kAfter - 1);
    const Trace twice =
        RunTrace(tmp, "twice", home, Repeat(at + " stopstart\n", 4), n + kAfter - 1);
    ASSERT_EQ(saved.rows.size(), static_cast<std::size_t>(n + kAfter - 1));
    ASSERT_TRUE(fs::exists(snap));

    // Saving changes nothing in the saving run but what two clock
    // resynchronisations change.
    EXPECT_TRUE(SameRows(twice, 0, saved, 0, saved.rows.size(), true));

    // Loaded before START in a fresh program: the first tick is the saved
    // run's tick n.
    const Trace fresh = RunTrace(tmp, "fresh", home, "0 load-snapshot " + snap + "\n", kAfter);
    EXPECT_EQ(fresh.At(0, "StepCount"), at);
    EXPECT_TRUE(SameRows(once, n - 1, fresh, 0, kAfter, false));

    // The same load in a program whose constants name the other cycle: bit for
    // bit the same run.
    const Trace freshOther =
        RunTrace(tmp, "freshOther", other, "0 load-snapshot " + snap + "\n", kAfter);
    EXPECT_TRUE(SameRows(fresh, 0, freshOther, 0, kAfter, true));

    // Loaded at frame 40 of a run on the other cycle file: from the next tick
    // on the saved run goes on.
    const Trace midway =
        RunTrace(tmp, "midway", other, "40 load-snapshot " + snap + "\n", 39 + kAfter);
    ASSERT_EQ(midway.rows.size(), static_cast<std::size_t>(39 + kAfter));
    EXPECT_NE(midway.At(38, "CycleType"), saved.At(0, "CycleType"));
    EXPECT_EQ(midway.At(39, "StepCount"), at);
    EXPECT_TRUE(SameRows(twice, n - 1, midway, 39, kAfter, false));

    // Loaded at frame 40 of a run on its own cycle file, which then stands at
    // another row: bit for bit the run loaded into the other one.
    const Trace midwayHome =
        RunTrace(tmp, "midwayHome", home, "40 load-snapshot " + snap + "\n", 39 + kAfter);
    EXPECT_TRUE(SameRows(midway, 39, midwayHome, 39, kAfter, true));
}

INSTANTIATE_TEST_SUITE_P(Frames, SnapshotContinuation,
                         ::testing::Values(Case{"DistanceBeforeTheFirstRow", false, 5},
                                           Case{"DistanceInARow", false, 100},
                                           Case{"DistanceJustAfterARowChange", false, 789},
                                           Case{"TimeFirstHalfOfARow", true, 40},
                                           Case{"TimeSecondHalfOfARow", true, 41},
                                           Case{"TimeAtTheThirdTick", true, 3}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name);
                         });

// A save before a run has started writes the file and leaves the timer off:
// before START the run starts all the same, at frame 1 or 2 the run ends.
TEST(SnapshotCommands, SaveBeforeTheRunHasStarted) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const std::string snap = tmp.file("s.snp");
    struct {
        int frame;
        std::size_t rows;
    } cases[] = {{0, 20}, {1, 0}, {2, 1}, {3, 20}};
    for (const auto& k : cases) {
        fs::remove(snap);
        const Trace t = RunTrace(tmp, "f" + std::to_string(k.frame), dir,
                                 std::to_string(k.frame) + " save-snapshot " + snap + "\n", 20);
        EXPECT_TRUE(fs::exists(snap)) << k.frame;
        EXPECT_EQ(t.rows.size(), k.rows) << k.frame;
    }
}

// A snapshot that cannot be read ends the run with status 1, a message that
// names the file, and every result row of the steps before it on the disk.
TEST(SnapshotCommands, MissingSnapshotEndsTheRunAndKeepsTheRows) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const std::string script = tmp.write("s.txt", "30 load-snapshot nowhere.snp\n");
    auto r = RunKravelo(
        {"--headless", "--dir", dir.string(), "--script", script, "--trace", tmp.file("t.csv")},
        tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nowhere.snp"), std::string::npos) << r.err;
    EXPECT_EQ(ReadTrace(tmp.file("t.csv")).rows.size(), 29u);
    EXPECT_EQ(Lines(ReadFileBytes((dir / "RESULTATP.TXT").string())).size(), 2u + 29u);
}

}  // namespace
}  // namespace kravelo
