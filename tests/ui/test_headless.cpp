// The headless mode from outside: the program run as a user runs it, on
// start folders made in temporary folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/e2e_support.h"
#include "ui/headless.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::CopySample;
using test::Lines;
using test::ReadFileBytes;
using test::RunKravelo;
using test::TempDir;

TEST(Script, ParsesEveryEvent) {
    std::vector<ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(
        ParseScript("# comment\n\n0 load-snapshot a b.snp\n3 key 8\n3 key space\n4 key tab\n"
                    "5 key  \n6 mouse 320 -5\r\n7 stopstart\n8 save-constants X.VAL\n",
                    ev, err))
        << err;
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::LoadSnapshot);
    EXPECT_EQ(ev[0].path, "a b.snp");
    EXPECT_EQ(ev[1].key, '8');
    EXPECT_EQ(ev[2].key, ' ');
    EXPECT_EQ(ev[3].key, '\t');
    EXPECT_EQ(ev[4].key, ' ');
    EXPECT_EQ(ev[5].x, 320);
    EXPECT_EQ(ev[5].y, -5);
    EXPECT_EQ(ev[6].kind, ScriptEvent::Kind::StopStart);
    EXPECT_EQ(ev[7].frame, 8);
}

TEST(Script, RefusesBadLinesWithTheirNumber) {
    const char* bad[] = {"x key 8",  "-1 key 8",        "1 key",
                         "1 key ab", "1 mouse 3",       "1 mouse a b",
                         "1 jump",   "1 save-snapshot", "1 stopstart now"};
    for (const char* line : bad) {
        std::vector<ScriptEvent> ev;
        std::string err;
        EXPECT_FALSE(ParseScript(std::string("# ok\n") + line + "\n", ev, err)) << line;
        EXPECT_NE(err.find("rad 2"), std::string::npos) << err;
    }
}

// Runs 50 frames of the copied sample and checks the trace's header, row count, step numbering and
// the exact text of every real field.
TEST(Headless, RunsTheSampleAndWritesTheTrace) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "50", "--trace",
                         tmp.file("trace.csv")},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary printed on stdout mentions the distance in km.
    EXPECT_NE(r.out.find("km"), std::string::npos);
    auto lines = Lines(ReadFileBytes(tmp.file("trace.csv")));
    ASSERT_EQ(lines.size(), 51u);
    // rfind with start 0 only matches at position 0, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("StepCount,SimTime,CycleTime,Dt,TotalDistance,MapDistance,", 0), 0u);
    EXPECT_NE(lines[0].find(",KeyCommand,Message"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("1,", 0), 0u);
    EXPECT_EQ(lines[50].rfind("50,", 0), 0u);

    // The named columns in their order, then more; every real written with
    // 17 significant digits, so that it reads back to the same double.
    const char* const named[] = {"StepCount",
                                 "SimTime",
                                 "CycleTime",
                                 "Dt",
                                 "TotalDistance",
                                 "MapDistance",
                                 "Altitude",
                                 "Speed",
                                 "PrevSpeed",
                                 "TargetSpeed",
                                 "CycleSpeedDemand",
                                 "CycleSlope",
                                 "CycleDt",
                                 "ModeCode",
                                 "PrevModeCode",
                                 "CycleType",
                                 "DriveMode",
                                 "SlopeMode",
                                 "TimeMode",
                                 "Slope",
                                 "Gear",
                                 "GearMode",
                                 "RatioInGear",
                                 "EngineRpm",
                                 "EngineTorque",
                                 "EnginePower",
                                 "FullLoadTorque",
                                 "EngineEfficiency",
                                 "FuelFlow",
                                 "FuelLeft",
                                 "CoTotal",
                                 "NoxTotal",
                                 "HcTotal",
                                 "WheelPower",
                                 "DemandCurrent",
                                 "BrakeForce",
                                 "ResistanceForce",
                                 "SteeringPos",
                                 "RoadHeading",
                                 "HeadingError",
                                 "LateralOffset",
                                 "MapPointX",
                                 "MapPointY",
                                 "KeyCommand",
                                 "Message"};
    const test::Trace t = test::ReadTrace(tmp.file("trace.csv"));
    // More columns may follow the named ones, so only a minimum count is asserted.
    ASSERT_GE(t.columns.size(), std::size(named));
    for (std::size_t i = 0; i < std::size(named); ++i) EXPECT_EQ(t.columns[i], named[i]);
    for (const auto& row : t.rows) {
        // Every row must carry one field per header column.
        ASSERT_EQ(row.size(), t.columns.size());
        for (const auto& field : row) {
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            // Only fields that parse whole and contain a '.' or an 'e' are checked; "50" or "T"
            // are skipped, while "0.040000000000000001" is checked.
            if (field.empty() || *end || field.find_first_of(".e") == std::string::npos)
                continue;  // integers, characters, texts
            char back[64];
            std::snprintf(back, sizeof back, "%.17g", v);
            // Reformatting with %.17g must give back the same text, so the writer uses exactly
            // that form.
            EXPECT_EQ(field, back);
        }
    }
}

// Qt is loaded only for a picture of the drawing area (or a window or a
// plot): a plain headless run starts without it.
TEST(Headless, LoadsQtOnlyForAPicture) {
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    // The same short run is made twice, first without and then with --canvas-out.
    for (const bool picture : {false, true}) {
        std::vector<std::string> args = {"--headless",   "--dir", dir.string(),
                                         "--max-frames", "2",     "--quiet"};
        if (picture) args.insert(args.end(), {"--canvas-out", tmp.file("c.png")});
        // With LD_DEBUG=files the glibc loader reports each shared library it opens on stderr,
        // which RunKravelo captures.
        const auto r = RunKravelo(args, tmp, "LD_DEBUG=files ");
        ASSERT_EQ(r.status, 0) << r.err;
        // "libQt6" must show in stderr exactly when a picture was asked for.
        EXPECT_EQ(r.err.find("libQt6") != std::string::npos, picture) << picture;
    }
    // Only the second run asked for the picture, so its file proves that run wrote it.
    EXPECT_TRUE(fs::exists(tmp.file("c.png")));
}

TEST(Headless, ReportsAMissingConstantsFile) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "empty");
    // An empty start folder fails with exit status 1 and names the missing constants file.
    auto r = RunKravelo({"--headless", "--dir", (tmp.path() / "empty").string()}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CONS.VAL"), std::string::npos) << r.err;
}

TEST(Headless, RefusesABadScriptBeforeTheRun) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    std::string script = tmp.write("s.txt", "1 key 8\n2 kick\n");
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rad 2"), std::string::npos) << r.err;
}

TEST(Headless, QEndsTheRunAndTheResultFileKeepsEveryRow) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    // Q is pressed on frame 30, ending the run there.
    std::string script = tmp.write("s.txt", "30 key Q\n");
    auto r = RunKravelo(
        {"--headless", "--dir", dir.string(), "--script", script, "--trace", tmp.file("trace.csv")},
        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    auto trace = Lines(ReadFileBytes(tmp.file("trace.csv")));
    EXPECT_EQ(trace.size(), 31u);  // header and the 30 steps; frame 31 finds the run over
    // The complementary result file: two header lines and one row per step.
    bool found = false;
    for (auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        // The result file is matched in upper or lower case.
        if (name.find("RESULTATP") != std::string::npos ||
            name.find("resultatp") != std::string::npos) {
            auto rows = Lines(ReadFileBytes(e.path().string()));
            // Two header lines plus 30 step rows make 32.
            EXPECT_EQ(rows.size(), 32u);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kravelo
