// The editing panels during a run of the real program, driven by a headless
// script as a user drives the window: every panel opened, edited and
// applied, the run's trace and the constants file written afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/e2e_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST(PanelsEndToEnd, EveryPanelEditedAndAppliedDuringARun) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    fs::copy(dir / "Smabil16", dir / "Bil2");
    const std::string start = fs::canonical(dir).string();

    const std::string script =
        // The car panel at a steady 50 km/h: 2000 kg and a 40 l tank (no refill
        // this late in the run).
        "250 menu MKonst2\n"
        "250 click Memo5\n"
        "250 panel-line Memo5 4 2000\n"
        "250 panel-line Memo5 7 40\n"
        "250 click Memo4\n"
        // The modes panel: manual gears; Dt shows as 0 and is taken so.
        "420 menu MKonst5\n"
        "420 click Memo11\n"
        "420 panel-line Memo11 5 M\n"
        "420 click Memo10\n"
        // The program panel reads nothing back and leaves the timer off
        // after the click into it: Stop/Start twice goes on.
        "440 menu MKonst3\n"
        "440 click Memo7\n"
        "440 panel-line Memo7 2 5\n"
        "440 click Memo6\n"
        "440 stopstart\n"
        "440 stopstart\n"
        // The files panel: another name and another complementary result file.
        "460 menu MKonst1\n"
        "460 click Memo2\n"
        "460 panel-line Memo2 16 Testare\n"
        "460 panel-line Memo2 15 RES2.TXT\n"
        "460 click Memo1\n"
        // The car folder panel: another car.
        "480 menu MBilmapp\n"
        "480 click Edit3\n"
        "480 panel-line Edit3 0 Bil2\n"
        "480 click Memo3\n"
        "481 dump Title title.txt\n"
        "481 dump Memo5 memo5.txt\n"
        "500 save-constants saved.VAL\n"
        // A value box with too few lines: nothing is applied, the panel
        // stays open and the run, paused by the click into it, ends.
        "520 menu MKonst2\n"
        "520 click Memo5\n"
        "520 panel-cut Memo5 10\n"
        "520 click Memo4\n"
        "520 dump Memo5 cut.txt\n";
    RunResult r;
    const Trace t = RunTrace(tmp, "edited", dir, script, 1000, &r);
    const Trace base = RunTrace(tmp, "base", CopySample(tmp, "base"), "", 519);

    // The run stops where the last panel paused it: frames 1 to 519 ran.
    ASSERT_EQ(t.rows.size(), 519u);
    EXPECT_NE(r.err.find("rad 11 (Max bromskraft i N)"), std::string::npos) << r.err;

    // Nothing changes before the first panel.
    for (std::size_t row = 0; row < 249; ++row) EXPECT_EQ(t.rows[row], base.rows[row]) << row;
    // 2000 kg instead of 1250 kg on the same flat road at the same speed:
    // more fuel for the same distance (rows 260 to 400, frames 261 to 401).
    auto perMetre = [](const Trace& tr) {
        return (tr.Real(260, "FuelLeft") - tr.Real(400, "FuelLeft")) /
               (tr.Real(400, "TotalDistance") - tr.Real(260, "TotalDistance"));
    };
    EXPECT_GT(perMetre(t), 1.1 * perMetre(base));
    // The tank is not refilled after the tenth frame.
    EXPECT_LT(t.Real(249, "FuelLeft"), t.Real(248, "FuelLeft"));
    // Manual gears (a value below 15) from frame 420 on.
    EXPECT_EQ(t.At(418, "GearMode"), "20");
    EXPECT_LT(std::stoi(t.At(419, "GearMode")), 15);
    // The program panel's edit of the end time changed nothing: the run went on.
    EXPECT_EQ(t.At(440, "StepCount"), "441");

    // The window title after the car folder panel, redrawn in the running frame.
    EXPECT_EQ(ReadFileBytes((dir / "title.txt").string()),
              "visible\r\nKravelo Ver 2.0    Testare   Bilmodell: Bil2   Kravelo-projektet\r\n");
    EXPECT_EQ(ReadFileBytes((dir / "memo5.txt").string()).rfind("hidden\r\n", 0), 0u);
    const auto cut = Lines(ReadFileBytes((dir / "cut.txt").string()));
    ASSERT_EQ(cut.size(), 11u);
    EXPECT_EQ(cut[0], "visible");
    EXPECT_EQ(cut[5], "2000");  // value line 4 as the panel refilled it

    // The constants file written afterwards holds every applied change.
    const auto saved = Lines(ReadFileBytes((dir / "saved.VAL").string()));
    ASSERT_EQ(saved.size(), 58u);
    EXPECT_EQ(saved[2], start + "\\Bil2");              // CarFolder
    EXPECT_EQ(saved[4], start + "\\Bil2\\MOTOR.TAB");   // Tforb, re-rooted
    EXPECT_EQ(saved[6], start + "\\Bil2\\FORDON.TAB");  // Tford
    EXPECT_EQ(saved[13], start + "\\RES2.TXT");         // Tresultatp, not re-rooted
    EXPECT_EQ(saved[14], "Testare");                    // Myname
    EXPECT_EQ(saved[17], "2000");                       // VehicleMass
    EXPECT_EQ(saved[20], "40");                         // FuelTankVolume
    EXPECT_EQ(saved[34], "100000");                     // EndTime, not read back
    EXPECT_EQ(saved[57], "M");                          // GearMode
    // The result file of the run is the one opened at START, with every row.
    const auto rows = Lines(ReadFileBytes((dir / "RESULTATP.TXT").string()));
    EXPECT_EQ(rows.size(), 2u + 519u);
    EXPECT_FALSE(fs::exists(dir / "RES2.TXT"));
}

}  // namespace
}  // namespace kravelo
