// The headless mode from outside: the program run as a user runs it, on
// start folders made in temporary folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/headless.h"
#include "formats/errors.h"
#include "tests/support/e2e_support.h"
#include "tests/support/soak_support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::CopySample;
using test::Lines;
using test::ReadFileBytes;
using test::RunKravelo;
using test::TempDir;

// Ten script lines give eight events: the comment line and the empty line give none, "space" and
// "tab" name those keys, and a CR before the LF is dropped.
TEST(Script, ParsesEveryEvent) {
    std::vector<ScriptEvent> ev;
    ASSERT_NO_THROW(
        ParseScript("# comment\n\n0 load-snapshot a b.snp\n3 key 8\n3 key space\n4 key tab\n"
                    "5 key \t8  \t\n6 mouse 320 -5\r\n7 stopstart\n8 save-constants X.VAL\n",
                    ev));
    ASSERT_EQ(ev.size(), 8u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::LoadSnapshot);
    // The path keeps its inner blank; only the separator after the event word goes.
    EXPECT_EQ(ev[0].path, "a b.snp");
    EXPECT_EQ(ev[1].key, '8');
    EXPECT_EQ(ev[2].key, ' ');
    EXPECT_EQ(ev[3].key, '\t');
    // Tabs and blanks before or after the key do not change the key byte.
    EXPECT_EQ(ev[4].key, '8');
    EXPECT_EQ(ev[5].x, 320);
    // Mouse coordinates may be negative.
    EXPECT_EQ(ev[5].y, -5);
    EXPECT_EQ(ev[6].kind, ScriptEvent::Kind::StopStart);
    // The frame is the number that starts the line, here 8 for save-constants.
    EXPECT_EQ(ev[7].frame, 8);
}

// Each bad line follows a comment line, so the message must name the script's second line, which
// shows that comment lines are counted. The cases cover frames that are not plain digits or exceed
// 2147483647, keys that are missing or longer than one byte, mouse arguments of the wrong count or
// outside the 32-bit range, missing or extra words, and panel line numbers that the box does not
// take.
TEST(Script, RefusesBadLinesWithTheirNumber) {
    const char* bad[] = {"x key 8",
                         "-1 key 8",
                         "+5 key 8",
                         " +5 key 8",
                         "0x5 key 8",
                         "5.0 key 8",
                         "2147483648 key 8",
                         "99999999999999999999 key 8",
                         "1 key",
                         "1 key  ",
                         "1 key \t",
                         "1 key \r\t",
                         "1 key ab",
                         "1 key 8 9",
                         "1 key \xC3\xA4",
                         "1 mouse 3",
                         "1 mouse a b",
                         "1 mouse 1 2 3",
                         "1 mouse 2147483648 0",
                         "1 mouse 0 -2147483649",
                         "1 jump",
                         "1 save-snapshot",
                         "1 save-snapshot  \t ",
                         "1 stopstart now",
                         "1 panel-line Memo5 100001 x",
                         "1 panel-line Memo5 -1 x",
                         "1 panel-line Edit3 1 x",
                         "1 panel-cut Memo5 x",
                         "1 menu MKonst2 extra"};
    for (const char* line : bad) {
        std::vector<ScriptEvent> ev;
        const std::string err =
            test::Thrown<ParseError>([&] { ParseScript(std::string("# ok\n") + line + "\n", ev); });
        // The failing line is streamed with the message so that a failure shows which case broke.
        EXPECT_NE(err.find("rad 2"), std::string::npos) << line << ": " << err;
    }
}

// How a line is read: FRAME is digits only, blanks and tabs at the end of a
// line count for nothing (but in a panel line's text), a key is one byte.
TEST(Script, ReadsTheWordsOfALine) {
    // Each case is one script line and the event fields it must give.
    struct Case {
        const char* line;
        int64_t frame;
        ScriptEvent::Kind kind;
        char key;
        std::string text;  // the path or a panel line's text
    };
    using K = ScriptEvent::Kind;
    // These lines are all accepted. Leading tabs and leading zeros are allowed (007 gives 7), and
    // 2147483647 is the largest frame. Mouse coordinates may carry signs (+3, -0) although frames
    // may not, and a single high byte is a key. A save-snapshot path loses blanks, tabs and CRs at
    // both ends, while panel-line text keeps trailing blanks and tabs but loses trailing CRs.
    const Case cases[] = {
        {"5 key 8 ", 5, K::Key, '8', ""},
        {"5 key 8\t \t", 5, K::Key, '8', ""},
        {"\t5\tkey\t8", 5, K::Key, '8', ""},
        {"007 key #", 7, K::Key, '#', ""},
        {"2147483647 key space ", 2147483647, K::Key, ' ', ""},
        {"0 key tab\t", 0, K::Key, '\t', ""},
        {"5 key \xA4", 5, K::Key, '\xA4', ""},
        {"5 stopstart \t", 5, K::StopStart, 0, ""},
        {"5 mouse +3 -0 ", 5, K::Mouse, 0, ""},
        {"5 save-snapshot  a b.snp \t", 5, K::SaveSnapshot, 0, "a b.snp"},
        {"5 save-snapshot a.snp\r\r", 5, K::SaveSnapshot, 0, "a.snp"},
        {"5 save-snapshot \ra.snp\r \r ", 5, K::SaveSnapshot, 0, "a.snp"},
        {"5 panel-line Memo5 2 x  ", 5, K::PanelLine, 0, "x  "},
        {"5 panel-line Memo5 2 \t", 5, K::PanelLine, 0, "\t"},
        {"5 panel-line Memo5 2 x \r\r", 5, K::PanelLine, 0, "x "},
        {"5 panel-line Memo5 100000", 5, K::PanelLine, 0, ""},
        {"5 panel-cut Edit3 0 ", 5, K::PanelCut, 0, ""},
        {"5 panel-cut Edit3 7", 5, K::PanelCut, 0, ""},
    };
    // Each case is parsed alone, as a one-line script with its own LF.
    for (const Case& c : cases) {
        std::vector<ScriptEvent> ev;
        ASSERT_NO_THROW(ParseScript(std::string(c.line) + "\n", ev)) << c.line;
        ASSERT_EQ(ev.size(), 1u) << c.line;
        EXPECT_EQ(ev[0].frame, c.frame) << c.line;
        EXPECT_EQ(ev[0].kind, c.kind) << c.line;
        // Only the field that the event kind fills is compared; a Mouse or PanelCut case checks
        // only the frame and the kind.
        if (c.kind == K::Key) {
            EXPECT_EQ(ev[0].key, c.key) << c.line;
        } else if (c.kind == K::PanelLine) {
            EXPECT_EQ(ev[0].text, c.text) << c.line;
        } else if (c.kind == K::SaveSnapshot) {
            EXPECT_EQ(ev[0].path, c.text) << c.line;
        }
    }
}

// One script with a load-map, menus, clicks, panel lines, a cut and dumps; the checks pin how
// component names map to MenuCommand and Box values.
TEST(Script, ParsesTheWindowEvents) {
    std::vector<ScriptEvent> ev;
    ASSERT_NO_THROW(
        ParseScript("0 load-map Bil\\Ny.BMP\n"
                    "1 menu MKonst2\n"
                    "1 click Memo5\n"
                    "1 panel-line Memo5 4 2000\n"
                    "1 panel-line Memo5 12   two  blanks  \r\n"
                    "1 panel-line Memo11 3 \n"
                    "1 panel-line Memo11 3\n"
                    "1 panel-line Edit3 0 C:\\Bilar\\Ny\n"
                    "2 panel-cut Memo2 5\n"
                    "3 dump Ljudp1 ut/ljud.txt\n"
                    "3 dump Title  titel med blank.txt \n"
                    "3 menu MKonst4\n",
                    ev));
    ASSERT_EQ(ev.size(), 12u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::LoadMap);
    // Backslashes in a path are kept as written.
    EXPECT_EQ(ev[0].path, "Bil\\Ny.BMP");
    EXPECT_EQ(ev[1].kind, ScriptEvent::Kind::Menu);
    EXPECT_EQ(ev[1].item, MenuCommand::CarPanel);
    EXPECT_EQ(ev[2].kind, ScriptEvent::Kind::Click);
    EXPECT_EQ(ev[2].box, Box::CarValues);
    EXPECT_EQ(ev[3].kind, ScriptEvent::Kind::PanelLine);
    EXPECT_EQ(ev[3].line, 4u);
    // A panel line's number goes to line and what follows it goes to text.
    EXPECT_EQ(ev[3].text, "2000");
    // TEXT: every byte after the one blank that follows K, trailing blanks too.
    EXPECT_EQ(ev[4].text, "  two  blanks  ");
    // The text may be empty, whether or not a blank follows the number; both lines give "".
    EXPECT_EQ(ev[5].text, "");
    EXPECT_EQ(ev[6].text, "");
    EXPECT_EQ(ev[7].box, Box::CarFolderField);
    EXPECT_EQ(ev[7].text, "C:\\Bilar\\Ny");
    EXPECT_EQ(ev[8].kind, ScriptEvent::Kind::PanelCut);
    EXPECT_EQ(ev[8].box, Box::FilesValues);
    EXPECT_EQ(ev[8].line, 5u);
    EXPECT_EQ(ev[9].kind, ScriptEvent::Kind::Dump);
    // Dumping a menu item sets onMenuItem and fills item rather than box.
    EXPECT_TRUE(ev[9].onMenuItem);
    EXPECT_EQ(ev[9].item, MenuCommand::SwitchSound);
    EXPECT_EQ(ev[9].path, "ut/ljud.txt");
    EXPECT_EQ(ev[10].box, Box::WindowTitle);
    // A dump path loses the blanks at both ends but keeps the inner ones.
    EXPECT_EQ(ev[10].path, "titel med blank.txt");
    // MKonst4 maps to the empty menu item.
    EXPECT_EQ(ev[11].item, MenuCommand::EmptyItem);
}

// The bad lines come after a key line and an empty line, so each message must name the script's
// third line. Names are matched exactly, case included ("memo5" is refused), and each event takes
// only its own set of components.
TEST(Script, RefusesUnknownComponentsAndBadWindowEvents) {
    const char* bad[] = {
        "1 menu Memo8",
        "1 menu MGetKonst",
        "1 menu MSaveAs2",
        "1 menu",
        "1 menu MKonst2 x",
        "1 click Memo8",
        "1 click Edit2",
        "1 click Title",
        "1 click MKonst2",
        "1 panel-line Memo4 2 x",
        "1 panel-line Memo5 x 2",
        "1 panel-line Memo5 -1 x",
        "1 panel-line Edit3 1 x",
        "1 panel-line Memo5 100001 x",
        "1 panel-cut Memo5",
        "1 panel-cut Memo5 2 3",
        "1 panel-cut Memo12 0",
        "1 dump Memo5",
        "1 dump Button1 x.txt",
        "1 dump memo5 x.txt",
        "1 load-map",
    };
    for (const char* line : bad) {
        std::vector<ScriptEvent> ev;
        const std::string err = test::Thrown<ParseError>(
            [&] { ParseScript(std::string("0 key 8\n\n") + line + "\n", ev); });
        EXPECT_NE(err.find("rad 3"), std::string::npos) << err;
    }
    // A name that is no UTF-8 is shown in UTF-8 (read as Windows-1252)
    // wherever the message quotes it.
    for (const char* line : {"1 menu k\xff\xfe", "1 click k\xff\xfe", "1 panel-line k\xff\xfe 1 x",
                             "1 dump k\xff\xfe x.txt"}) {
        // Here the bad line is the script's first, and only the message's encoding and its quoting
        // of the name are checked.
        std::vector<ScriptEvent> ev;
        const std::string err =
            test::Thrown<ParseError>([&] { ParseScript(std::string(line) + "\n", ev); });
        EXPECT_TRUE(test::IsUtf8(err)) << err;
        EXPECT_NE(err.find("\"k\xc3\xbf\xc3\xbe\""), std::string::npos)
            << err;  // Windows-1252 "kÿþ"
    }
    // An event word glued to odd bytes by a vertical tab, which ends the word
    // for the event but not for its arguments.
    for (const char* line : {"1 panel-line\x0b\xff\xfe", "1 panel-cut\x0b\xff 1"}) {
        std::vector<ScriptEvent> ev;
        const std::string err =
            test::Thrown<ParseError>([&] { ParseScript(std::string(line) + "\n", ev); });
        // Only the encoding of the message is checked, not which word it blames.
        EXPECT_TRUE(test::IsUtf8(err)) << err;
    }
}

// The script's second line names Memo9, which no click takes; the run must stop with status 1 and
// a message naming both that line and the component.
TEST(Headless, RefusesAnUnknownComponentBeforeTheRun) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    std::string script = tmp.write("s.txt", "1 menu MKonst2\n2 click Memo9\n");
    // --trace is given so that the test can tell whether any step ran.
    auto r = RunKravelo(
        {"--headless", "--dir", dir.string(), "--script", script, "--trace", tmp.file("t.csv")},
        tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rad 2"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Memo9"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(tmp.file("t.csv")));  // refused before anything ran
}

// Fifty frames of the sample with a trace; the run must succeed and print something containing
// "km" on standard output.
TEST(Headless, RunsTheSampleAndWritesTheTrace) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--max-frames", "50", "--trace",
                         tmp.file("trace.csv")},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("km"), std::string::npos);
    auto lines = Lines(ReadFileBytes(tmp.file("trace.csv")));
    // The header and one row per frame: 51 lines.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0].rfind("StepCount,SimTime,CycleTime,Dt,TotalDistance,MapDistance,", 0), 0u);
    EXPECT_NE(lines[0].find(",KeyCommand,Message"), std::string::npos);
    // The first column counts steps from 1, so row 50 starts with "50,".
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
    // ReadTrace splits the file into the header's column names and each row's fields.
    const test::Trace t = test::ReadTrace(tmp.file("trace.csv"));
    // Extra columns after the named ones are allowed, so only that prefix is compared.
    ASSERT_GE(t.columns.size(), std::size(named));
    for (std::size_t i = 0; i < std::size(named); ++i) EXPECT_EQ(t.columns[i], named[i]);
    for (const auto& row : t.rows) {
        // Every row has as many fields as the header has names.
        ASSERT_EQ(row.size(), t.columns.size());
        for (const auto& field : row) {
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            // A field counts as a real only when strtod takes all of it and it contains a '.' or
            // an 'e'; empty fields, texts and integers are passed over. A real must print back to
            // the same text with %.17g, e.g. 0.1 as "0.10000000000000001".
            if (field.empty() || *end || field.find_first_of(".e") == std::string::npos)
                continue;  // integers, characters, texts
            char back[64];
            std::snprintf(back, sizeof back, "%.17g", v);
            EXPECT_EQ(field, back);
        }
    }
}

// Qt is loaded only for a picture of the drawing area (or a window or a
// plot): a plain headless run starts without it.
TEST(Headless, LoadsQtOnlyForAPicture) {
    // Two runs of two frames each; the second adds --canvas-out to ask for a picture.
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    for (const bool picture : {false, true}) {
        std::vector<std::string> args = {"--headless",   "--dir", dir.string(),
                                         "--max-frames", "2",     "--quiet"};
        if (picture) args.insert(args.end(), {"--canvas-out", tmp.file("c.png")});
        // The "LD_DEBUG=files " prefix makes the GNU C library's dynamic loader report each
        // library it opens on standard error, where libQt6 is looked for.
        const auto r = RunKravelo(args, tmp, "LD_DEBUG=files ");
        ASSERT_EQ(r.status, 0) << r.err;
        // Qt must show up in that report exactly when a picture was asked for.
        EXPECT_EQ(r.err.find("libQt6") != std::string::npos, picture) << picture;
    }
    // The second run has written the picture file.
    EXPECT_TRUE(fs::exists(tmp.file("c.png")));
}

// An empty start folder has no constants file; the run fails with status 1 and names CONS.VAL.
TEST(Headless, ReportsAMissingConstantsFile) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "empty");
    auto r = RunKravelo({"--headless", "--dir", (tmp.path() / "empty").string()}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CONS.VAL"), std::string::npos) << r.err;
}

TEST(Headless, RefusesABadScriptBeforeTheRun) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    // "kick" is no event word, so the script's second line is refused before the run, with status
    // 1.
    std::string script = tmp.write("s.txt", "1 key 8\n2 kick\n");
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--script", script}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rad 2"), std::string::npos) << r.err;
}

// START takes the start-up title and picture away, in the script's dumps as
// in the window; the preword is shown from its file until it is clicked away.
TEST(Headless, StartTakesTheStartUpPartsAwayAndThePrewordStaysUntilClicked) {
    // A preword file is added to the sample folder. Each case dumps one component at one frame
    // into its own file and gives the exact bytes of that dump: a visible or hidden line, then the
    // component's text, each line ending in CR LF.
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    // The preword file has no final line end; its dump ends in CR LF all the same.
    test::WriteFileBytes((dir / "preword.txt").string(), "F\xf6rord\r\n\r\nrad 3");
    struct Case {
        int frame;
        const char* component;
        const char* file;
        const char* dump;
    };
    // Image1, clicked at frame 0, still shows in the frame-0 dumps and is hidden together with
    // Label1 at frame 1. The preword is still visible at frame 1 and, clicked at frame 2, is
    // already hidden in that frame's dump.
    const Case cases[] = {
        {0, "Label1", "label0", "visible\r\nK r a v e l o\r\n"},
        {0, "Image1", "image0", "visible\r\n"},
        {0, "MemoPreword", "preword0", "visible\r\nF\xf6rord\r\n\r\nrad 3\r\n"},
        {1, "Label1", "label1", "hidden\r\nK r a v e l o\r\n"},
        {1, "Image1", "image1", "hidden\r\n"},
        {1, "MemoPreword", "preword1", "visible\r\nF\xf6rord\r\n\r\nrad 3\r\n"},
        {2, "MemoPreword", "preword2", "hidden\r\nF\xf6rord\r\n\r\nrad 3\r\n"},
    };
    // The two clicks come first, then one dump line per case.
    std::string script = "0 click Image1\n2 click MemoPreword\n";
    for (const auto& c : cases)
        script += std::to_string(c.frame) + " dump " + c.component + " " + tmp.file(c.file) + "\n";
    auto r = RunKravelo({"--headless", "--dir", dir.string(), "--script",
                         tmp.write("s.txt", script), "--max-frames", "3"},
                        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each dump file must match its expected bytes exactly.
    for (const auto& c : cases) EXPECT_EQ(ReadFileBytes(tmp.file(c.file)), c.dump) << c.file;
}

// Pressing Q at frame 30 ends the run with status 0; the trace and the complementary result file
// must both hold all 30 steps.
TEST(Headless, QEndsTheRunAndTheResultFileKeepsEveryRow) {
    TempDir tmp;
    fs::path dir = CopySample(tmp);
    std::string script = tmp.write("s.txt", "30 key Q\n");
    auto r = RunKravelo(
        {"--headless", "--dir", dir.string(), "--script", script, "--trace", tmp.file("trace.csv")},
        tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    auto trace = Lines(ReadFileBytes(tmp.file("trace.csv")));
    EXPECT_EQ(trace.size(), 31u);  // header and the 30 steps; frame 31 finds the run over
    // The complementary result file: two header lines and one row per step.
    bool found = false;
    // The complementary result file is looked for in the start folder by its name in upper or
    // lower case.
    for (auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        if (name.find("RESULTATP") != std::string::npos ||
            name.find("resultatp") != std::string::npos) {
            auto rows = Lines(ReadFileBytes(e.path().string()));
            // 32 lines: the two header lines and 30 rows, so no row still buffered when Q ended
            // the run was lost.
            EXPECT_EQ(rows.size(), 32u);
            found = true;
        }
    }
    // The file must have been written at all.
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kravelo
