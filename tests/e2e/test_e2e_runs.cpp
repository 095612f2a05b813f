// Whole runs of the program on edited copies of the sample start folder: how
// a run ends (failed lookup, empty tank, errors), the Stop/Start command, the
// constants commands and real-time pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

std::size_t ResultRows(const fs::path& dir) {
    const auto lines = Lines(ReadFileBytes((dir / "RESULTATP.TXT").string()));
    return lines.size() < 2 ? 0 : lines.size() - 2;  // two header lines
}

// The 22-character real of "ERROR.TAB": blank or minus, one digit, a point,
// 14 digits, E, the exponent's sign and three digits.
std::string StandardReal(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.14E", v);
    std::string s = b;
    const auto e = s.find('E');
    std::string exponent = s.substr(e + 2);
    while (exponent.size() < 3) exponent = "0" + exponent;
    std::string mantissa = s.substr(0, e);
    if (mantissa[0] != '-') mantissa = " " + mantissa;
    return mantissa + "E" + s[e + 1] + exponent;
}

// A vehicle table that ends at 10 m/s: the first lookup beyond it writes
// "ERROR.TAB", the program ends with status 2 and shows the file's two lines,
// and the result file holds the row of every step that was completed.
TEST(RunEnd, FailedLookupWritesErrorTabAndKeepsEveryRow) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const fs::path table = dir / "Smabil16" / "FORDON.TAB";
    std::string text;
    for (const auto& line : Lines(ReadFileBytes(table.string()))) {
        text += line + "\r\n";
        if (line.rfind("10 ", 0) == 0) break;
    }
    WriteFileBytes(table.string(), text + "Slut pa fordonsdata.\r\n");

    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--trace", tmp.file("t.csv")}, tmp);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");  // no summary after a failure
    const Trace t = ReadTrace(tmp.file("t.csv"));
    ASSERT_GT(t.rows.size(), 10u);
    const std::size_t last = t.rows.size() - 1;
    EXPECT_LT(t.Real(last, "Speed"), 10.0);

    // The cruise control asks the table at the mean of speed and target
    // speed; with the values of the last completed step that leaves the table.
    const double argument = (t.Real(last, "Speed") + t.Real(last, "TargetSpeed")) / 2.0;
    ASSERT_GE(argument, 10.0);
    const std::string line1 = "Avbrott p g a att TABR1 inte funnit n\u2020got inv\u201Erde i " +
                              fs::canonical(dir).string() + "\\Smabil16\\FORDON.TAB";
    const std::string line2 =
        "tabell nr 1 som \u201Er st\u201Drre \u201En " + StandardReal(argument);
    EXPECT_EQ(StandardReal(argument).size(), 22u);
    EXPECT_EQ(ReadFileBytes((dir / "ERROR.TAB").string()), line1 + "\r\n" + line2 + "\r\n");
    EXPECT_EQ(r.err, line1 + "\n" + line2 + "\n");
    EXPECT_EQ(ResultRows(dir), t.rows.size());
}

// A run that writes over its own tables asks its very next lookup of the
// file as it now is, however fast it runs: constants saved over the engine
// table at frame 20 fail that frame's lookup (status 2, 19 rows).
TEST(RunEnd, OwnWritesToATableAreSeenByTheNextLookup) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--trace", tmp.file("t.csv"),
                         "--script", tmp.write("s.txt", "20 save-constants Smabil16\\MOTOR.TAB\n")},
                        tmp);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(ReadFileBytes((dir / "ERROR.TAB").string()).find("MOTOR.TAB"), std::string::npos);
    EXPECT_EQ(ReadTrace(tmp.file("t.csv")).rows.size(), 19u);
}

// A tank of 0.01 litre with "stop on an empty tank": the tick in which the
// tank goes below 0 shows "Bensinstopp" and stops the timer; the run ends
// there with status 0. The run is over then: events of later frames (a
// Stop/Start pair that would restart the timer, a save, a dump) are not
// applied and no frame runs.
TEST(RunEnd, EmptyTankStopsTheRun) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    SetLine(dir / "CONS.VAL", 21, "0.01");
    SetLine(dir / "CONS.VAL", 42, "j");
    RunResult r;
    const Trace t = RunTrace(tmp, "empty", dir, "", 5000, &r);
    ASSERT_GT(t.rows.size(), 2u);
    const std::size_t last = t.rows.size() - 1;
    EXPECT_EQ(t.At(last, "Message"), "Bensinstopp");
    EXPECT_LT(t.Real(last, "FuelLeft"), 0.0);
    EXPECT_EQ(t.At(last - 1, "Message"), "");
    EXPECT_GE(t.Real(last - 1, "FuelLeft"), 0.0);
    EXPECT_EQ(ResultRows(dir), t.rows.size());
    // The summary counts from START, where SimTime stood one step before the first row.
    char expected[64];
    std::snprintf(expected, sizeof expected, "Sedan START: tid %.2f s, ",
                  t.Real(last, "SimTime") - (t.Real(0, "SimTime") - t.Real(0, "Dt")));
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;

    const std::string next = std::to_string(t.rows.size() + 1);
    RunResult again;
    const Trace resumed = RunTrace(tmp, "resumed", dir,
                                   next + " stopstart\n" + next + " stopstart\n" + next +
                                       " save-constants AFTER.VAL\n" + next +
                                       " dump Title after.txt\n" + next + " stopstart\n",
                                   5000, &again);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(resumed.rows.size(), t.rows.size());
    EXPECT_EQ(resumed.At(last, "Message"), "Bensinstopp");
    EXPECT_FALSE(fs::exists(dir / "AFTER.VAL"));
    EXPECT_FALSE(fs::exists(dir / "after.txt"));
    EXPECT_EQ(ResultRows(dir), t.rows.size());
}

// Stop/Start: a pause and a resume before one tick change the run only by
// the clock step that the resume runs with the run paused (one Dt more on
// SimTime and CycleTime); a lone Stop/Start leaves the timer off and ends the
// run there.
TEST(StopStart, PauseAndResumeMoveOnlyTheClock) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const Trace plain = RunTrace(tmp, "plain", dir, "", 80);
    const Trace paused =
        RunTrace(tmp, "paused", dir,
                 "20 stopstart\n20 stopstart\n50 stopstart\n# again\n50 stopstart\n", 80);
    ASSERT_EQ(paused.rows.size(), plain.rows.size());
    for (std::size_t k = 0; k < plain.rows.size(); ++k) {
        const int pauses = k >= 49 ? 2 : k >= 19 ? 1 : 0;
        for (std::size_t c = 0; c < plain.columns.size(); ++c) {
            const std::string& name = plain.columns[c];
            if (name == "SimTime" || name == "CycleTime") {
                const double shift = std::stod(paused.rows[k][c]) - std::stod(plain.rows[k][c]);
                EXPECT_NEAR(shift, pauses * plain.Real(k, "Dt"), 1e-9) << name << " row " << k;
            } else {
                EXPECT_EQ(paused.rows[k][c], plain.rows[k][c]) << name << " row " << k;
            }
        }
    }
    const Trace stopped = RunTrace(tmp, "stopped", dir, "30 stopstart\n", 80);
    EXPECT_EQ(stopped.rows.size(), 29u);
    EXPECT_EQ(ResultRows(dir), 29u);
}

// Errors end the run with status 1 and a message that names the file; the
// result rows of the steps before the error are all on the disk.
TEST(RunEnd, ErrorsNameTheFile) {
    struct {
        const char* name;
        const char* remove;  // file removed from the start folder, or
        int badCycleLine;    // a line of KARTA.CYK made unreadable
        const char* named;   // what the message names
        bool someSteps;      // steps ran before the error
    } cases[] = {
        {"vehicle table", "Smabil16/FORDON.TAB", 0, "FORDON.TAB", false},
        {"gear table", "Smabil16/VAXEL.TAB", 0, "VAXEL.TAB", false},
        {"map picture", "Smabil16/Vgrad.BMP", 0, "Vgrad.BMP", false},
        {"oncoming car", "MOT3.BMP", 0, "MOT3.BMP", false},
        {"drive cycle", "KARTA.CYK", 0, "KARTA.CYK", false},
        {"cycle row", nullptr, 6, "KARTA.CYK", true},
    };
    for (const auto& k : cases) {
        TempDir tmp;
        const fs::path dir = CopySample(tmp);
        if (k.remove) fs::remove(dir / k.remove);
        if (k.badCycleLine) SetLine(dir / "KARTA.CYK", k.badCycleLine, "1000 8,333 0 0 0.04 0");
        auto r = RunKravelo({"--headless", "--dir", dir.string(), "--trace", tmp.file("t.csv"),
                             "--max-frames", "3000"},
                            tmp);
        EXPECT_EQ(r.status, 1) << k.name;
        EXPECT_NE(r.err.find(k.named), std::string::npos) << k.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << k.name;
        const Trace t = ReadTrace(tmp.file("t.csv"));
        EXPECT_EQ(!t.rows.empty(), k.someSteps) << k.name;
        if (fs::exists(dir / "RESULTATP.TXT")) {
            EXPECT_EQ(ResultRows(dir), t.rows.size()) << k.name;
        }
    }
}

TEST(RunEnd, BadCommandLineFiles) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    auto noDir = RunKravelo({"--headless", "--dir", tmp.file("nowhere")}, tmp);
    EXPECT_EQ(noDir.status, 1);
    EXPECT_NE(noDir.err.find(tmp.file("nowhere")), std::string::npos) << noDir.err;
    auto noScript =
        RunKravelo({"--headless", "--dir", dir.string(), "--script", tmp.file("none.txt")}, tmp);
    EXPECT_EQ(noScript.status, 1);
    EXPECT_NE(noScript.err.find("none.txt"), std::string::npos) << noScript.err;
    auto noTrace = RunKravelo(
        {"--headless", "--dir", dir.string(), "--trace", tmp.file("no/such/t.csv")}, tmp);
    EXPECT_EQ(noTrace.status, 1);
    EXPECT_NE(noTrace.err.find("t.csv"), std::string::npos) << noTrace.err;
}

// Rows that cannot be written out at the end are an error, not a success:
// with files limited to 512 bytes the result file takes its header lines
// but not the rows that the end of the run writes out.
TEST(RunEnd, ResultRowsThatCannotBeWrittenAreAnError) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "20"}, tmp,
                        "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("RESULTATP.TXT"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// "Spara konstanter som" right after start-up writes the 58 lines with the
// full paths that reading derived; "Hämta" -> "Konstanter" of that file gives
// the same settings back, and the same run.
TEST(Constants, SaveWritesTheSettingsAndLoadReadsThemBack) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    const std::string folder = fs::canonical(dir).string();
    const std::string car = folder + "\\Smabil16";
    const std::string expected =
        folder + "\\NEDC.CYK\r\n" + folder + "\\KARTA.CYK\r\n" + car + "\r\n" + car + "\\\r\n" +
        car + "\\MOTOR.TAB\r\n" + car + "\\\r\n" + car + "\\FORDON.TAB\r\n" + car +
        "\\VAXEL.TAB\r\n" + car + "\\\r\n" + car + "\\Vgrad.BMP\r\n" + car + "\\\r\n" + car +
        "\\\r\n" + folder + "\\RESULTAT.TXT\r\n" + folder + "\\RESULTATP.TXT\r\n" +
        "Provkorning\r\n"
        // car: the drag area -1 taken from the vehicle table
        "708.33\r\n708.33\r\n1250\r\n0\r\n0\r\n50\r\n0\r\n0\r\n11000\r\n"
        "500\r\n0\r\n0.65\r\n0\r\n0\r\n\r\n\r\n8.74\r\n0.75\r\n6500\r\n"
        // program: the flags as reading leaves them
        "100000\r\n1000000\r\nK\r\n1\r\n0110\r\n1\r\nJ\r\nN\r\nN\r\nN\r\n"
        // no initial values; blank modes are blanks
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n \r\n \r\n0.04\r\nA\r\n";
    const std::string saved = tmp.file("saved.VAL");
    const Trace plain = RunTrace(tmp, "plain", dir, "0 save-constants " + saved + "\n", 200);
    EXPECT_EQ(ReadFileBytes(saved), expected);
    EXPECT_EQ(Lines(ReadFileBytes(saved)).size(), 58u);

    // Another start folder drives the time cycle with a fixed Dt of 0.5; the
    // loaded file brings back the distance cycle and the sample's run.
    const fs::path other = CopySample(tmp, "other");
    SetLine(other / "CONS.VAL", 37, "T");
    SetLine(other / "CONS.VAL", 56, "D");
    SetLine(other / "CONS.VAL", 57, "0.5");
    const std::string again = tmp.file("again.VAL");
    const Trace loaded =
        RunTrace(tmp, "loaded", other,
                 "0 load-constants " + saved + "\n0 save-constants " + again + "\n", 200);
    EXPECT_EQ(ReadFileBytes(again), expected);
    ASSERT_EQ(loaded.rows.size(), plain.rows.size());
    for (std::size_t k = 0; k < plain.rows.size(); ++k)
        ASSERT_EQ(loaded.rows[k], plain.rows[k]) << "row " << k;
}

// In real time (time mode R) a frame starts 40 ms after the one before, and
// each step after the first is about 40 ms long.
TEST(RealTime, FramesAreFortyMillisecondsApart) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    SetLine(dir / "CONS.VAL", 56, "R");
    const auto begin = std::chrono::steady_clock::now();
    const Trace t = RunTrace(tmp, "rt", dir, "", 6);
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(elapsed, std::chrono::milliseconds(5 * 40));
    ASSERT_EQ(t.rows.size(), 6u);
    // Each frame starts 40 ms after the one before, so the steps after the
    // first measure about 5 x 40 ms between them. A busy machine can delay
    // single steps, so only the sum is checked, with room for the first
    // frame's own delay.
    double sum = 0;
    for (std::size_t k = 1; k < t.rows.size(); ++k) {
        EXPECT_EQ(t.At(k, "TimeMode"), "R");
        sum += t.Real(k, "Dt");
    }
    EXPECT_GE(sum, 0.15);
}

}  // namespace
}  // namespace kravelo
