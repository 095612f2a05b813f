// The drive cycle reader: rows in effect, mode 3, odd bytes, errors and the
// resynchronisation after a snapshot load.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/cp1252.h"
#include "formats/cycle_file.h"
#include "formats/errors.h"
#include "persist/cycle_reader.h"
#include "sim/state.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using Row = std::array<double, 6>;
using test::TempDir;

constexpr double kUntouched = -777;  // outputs the reader must not have written

class CycleReader : public ::testing::Test {
  protected:
    void SetUp() override {
        m = Model{};
        m.cyc.CycleRowAhead = {0, 1.0, 0, 0, 0, 0};  // start values
        m.sim.StepCount = 1;
        m.sim.KeyCommand = '.';
        SetOutputs(kUntouched);
    }
    void SetOutputs(double v) {
        m.sim.RowStart = m.sim.RowSpeed = m.sim.RowSlope = v;
        m.sim.RowMode = m.sim.RowDt = m.sim.RowCurve = m.sim.NextRowStart = v;
    }
    Row Outputs() const {
        return {m.sim.RowStart, m.sim.RowSpeed, m.sim.RowSlope,
                m.sim.RowMode,  m.sim.RowDt,    m.sim.RowCurve};
    }
    // One step's call: the step counter moves on first, as in a run.
    void Step(const std::string& file, double position) {
        ++m.sim.StepCount;
        ReadCycleRow(m, file, position);
    }
    std::string Fixture(const std::string& name) const {
        return (test::SourceDir() / "tests/data/cycle" / name).string();
    }

    Model m;
    TempDir dir;
};

// The four-row time cycle: the row in effect is the last one whose key lies
// below the position; the last row never takes effect.
TEST_F(CycleReader, RowInEffectFollowsThePosition) {
    const std::string file = Fixture("four_rows.cyk");

    // First call of a run at position 0: the start row ahead has key 0, nothing is read.
    ReadCycleRow(m, file, 0.0);
    EXPECT_EQ(Outputs(),
              (Row{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}));
    EXPECT_EQ(m.sim.NextRowStart, kUntouched);
    EXPECT_EQ(m.cyc.CycleOpenName, file);

    struct Case {
        double position, rowStart, rowSpeed, rowSlope, rowMode, next;
    };
    const std::vector<Case> cases = {
        {50, 0, 10, 0, 0, 100},     {100, 0, 10, 0, 0, 100},  // the key itself is not passed
        {150, 100, 20, 2, 0, 200},  {250, 200, 0, 0, 100, 300},
        {350, 200, 0, 0, 100, 300}, {1e9, 200, 0, 0, 100, 300},
    };
    for (const Case& c : cases) {
        Step(file, c.position);
        SCOPED_TRACE(c.position);
        EXPECT_EQ(m.sim.RowStart, c.rowStart);
        EXPECT_EQ(m.sim.RowSpeed, c.rowSpeed);
        EXPECT_EQ(m.sim.RowSlope, c.rowSlope);
        EXPECT_EQ(m.sim.RowMode, c.rowMode);
        EXPECT_EQ(m.sim.RowDt, 1);
        EXPECT_EQ(m.sim.NextRowStart, c.next);
    }
    EXPECT_EQ(m.cyc.CycleRowInEffect, (Row{200, 0, 0, 100, 1, 0}));
    EXPECT_EQ(m.cyc.CycleRowAhead, (Row{300, 0, 0, 0, 1, 0}));
}

TEST_F(CycleReader, AJumpPassesRowsWithoutHandingThemOut) {
    const std::string file = Fixture("four_rows.cyk");
    Step(file, 50);
    m.sim.KeyCommand = '.';
    Step(file, 250);
    EXPECT_EQ(Outputs(), (Row{200, 0, 0, 100, 1, 0}));
    EXPECT_EQ(m.sim.NextRowStart, 300);
}

TEST_F(CycleReader, PositionBackBeforeTheRowInEffectReadsTheFileAgain) {
    const std::string file =
        dir.write("c.cyk", "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n200 30 0 0 1 0\r\n");
    Step(file, 150);
    ASSERT_EQ(m.sim.RowSpeed, 20);
    ASSERT_EQ(m.sim.NextRowStart, 200);

    // The file changes; only a reopened file shows it.
    test::WriteFileBytes(file,
                         "0 11 0 0 1 0\r\n100 21 0 0 1 0\r\n200 31 0 0 1 0\r\n300 0 0 0 1 0\r\n");
    Step(file, 160);  // still at or past the row in effect: the old file goes on, at its end
    EXPECT_EQ(m.sim.RowSpeed, 20);

    Step(file, 50);  // below the row in effect: reopened, but the row ahead (200) is not passed
    EXPECT_EQ(m.sim.RowSpeed, 20);
    EXPECT_EQ(m.sim.NextRowStart, 200);
    Step(file, 150);
    EXPECT_EQ(m.sim.RowSpeed, 20);

    // Past the old row ahead: the file is read from its start up to the position.
    Step(file, 250);
    EXPECT_EQ(Outputs(), (Row{200, 31, 0, 0, 1, 0}));
    EXPECT_EQ(m.sim.NextRowStart, 300);
}

TEST_F(CycleReader, AnotherFileNameOpensThatFile) {
    const std::string a = dir.write("a.cyk", "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n");
    const std::string b = dir.write("b.cyk", "0 50 0 0 1 0\r\n100 60 0 0 1 0\r\n");
    Step(a, 50);
    ASSERT_EQ(m.sim.RowSpeed, 10);
    m.cyc.CycleRowAhead[0] = 0;  // what the change of cycle type does before its call
    Step(b, 50);
    EXPECT_EQ(m.sim.RowSpeed, 50);
    EXPECT_EQ(m.cyc.CycleOpenName, b);
}

TEST_F(CycleReader, ModeThreeDeclutchesUntilTheNextRowTakesEffect) {
    const std::string file = dir.write(
        "c.cyk",
        "0 10 0 3 1 0\n10 10 0 0 1 0\n20 10 0 2.9999999999999999 1 0\n30 10 0 3.0000001 1 0\n"
        "40 10 0 3e0 1 0\n50 10 0 +3.000 1 0\n60 10 0 0 1 0\n70 0 0 0 1 0\n");
    struct Case {
        double position;
        char keyBefore, keyAfter;
    };
    const std::vector<Case> cases = {
        {5, '.', 'C'},   // mode 3 takes effect
        {6, 'C', 'C'},   // nothing read: unchanged
        {15, 'C', ' '},  // the next row takes effect: blank
        {16, '.', '.'},  // nothing read: untouched
        {25, '.', 'C'},  // reads as exactly 3
        {35, 'x', ' '},  // 3.0000001 is not 3; the row before was
        {45, '.', 'C'},  // 3e0
        {55, 'C', 'C'},  // +3.000 after a 3: blank, then 'C' again
        {65, 'C', ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        m.sim.KeyCommand = c.keyBefore;
        Step(file, c.position);
        EXPECT_EQ(m.sim.KeyCommand, c.keyAfter);
    }
}

TEST_F(CycleReader, TextAfterTheSixthNumberAndRowsOverTwoLines) {
    const std::string file = dir.write("c.cyk",
                                       "0 10 0 0 1 0 start, 1,5 is no number here\r\n"
                                       "100 20\r\n  2 0\r\n 1 -2150 curve to the left\r\n"
                                       "200 0 0 0 1 0\r\n");
    Step(file, 150);
    EXPECT_EQ(Outputs(), (Row{100, 20, 2, 0, 1, -2150}));
    EXPECT_EQ(m.sim.NextRowStart, 200);
}

TEST_F(CycleReader, TheEndOfTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        Row inEffect;
        double next;
    };
    const Row second{100, 20, 2, 0, 1, 0};
    const Row first{0, 10, 0, 0, 1, 0};
    const std::string rows = "0 10 0 0 1 0\r\n100 20 2 0 1 0";
    const std::vector<Case> cases = {
        {"line end after the last row", rows + "\r\n", first, 100},
        {"no line end after the last row", rows, first, 100},
        {"text after the last row", rows + " end\r\n", first, 100},
        {"empty line after the last row", rows + "\r\n\r\n", second, 0},
        {"empty line, lone LF", "0 10 0 0 1 0\n100 20 2 0 1 0\n\n", second, 0},
        {"blanks on the line after", rows + "\r\n \t \r\n", second, 0},
        {"row cut off by the end", rows + "\r\n300 40", second, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::string file = dir.write("c.cyk", c.bytes);
        Step(file, 1000);
        EXPECT_EQ(Outputs(), c.inEffect);
        EXPECT_EQ(m.sim.NextRowStart, c.next);
        Step(file, 2000);  // the end of the file is no error: nothing more happens
        EXPECT_EQ(Outputs(), c.inEffect);
    }
    EXPECT_EQ(m.cyc.CycleRowAhead, (Row{300, 40, 0, 0, 0, 0}));
}

TEST_F(CycleReader, EmptyFileReadsNothing) {
    const std::string file = dir.write("c.cyk", "");
    Step(file, 50);
    EXPECT_EQ(m.sim.RowStart, kUntouched);
    EXPECT_EQ(m.sim.NextRowStart, kUntouched);
    EXPECT_EQ(m.cyc.CycleRowAhead, (Row{0, 1, 0, 0, 0, 0}));
}

// Separators are all bytes with codes 32 and below; bytes from 128 up belong
// to the entry. A lone LF ends a line as CR LF does.
TEST_F(CycleReader, OddBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        Row inEffect;
    };
    using namespace std::string_literals;
    const std::string rest = "100 0 0 0 1 0\r\n";
    const std::vector<Case> cases = {
        {"tabs and NUL bytes", "0\t10\0\0 2 \x01 0\x1f 1\v 0\r\n"s + rest, {0, 10, 2, 0, 1, 0}},
        {"national letters after the sixth",
         "0 10 2 0 1 0 \xe5\xe4\xf6 backe\r\n" + rest,
         {0, 10, 2, 0, 1, 0}},
        {"lone CR inside a line", "0\r10\r2 0 1 0\r\n" + rest, {0, 10, 2, 0, 1, 0}},
        {"tiny number", "0 1e-400 -0.5E+1 .5 5. 0\r\n" + rest, {0, 0, -5, 0.5, 5, 0}},
        {"exponent signs", "0 1E2 2e-1 0 +1 -0\n" + rest, {0, 100, 0.2, 0, 1, 0}},
        // An entry of 256 bytes: 255 are taken, the last byte is the next number.
        {"entry of 256 bytes",
         "0 1" + std::string(254, '0') + "7 0 1 0\r\n" + rest,
         {0, 1e254, 7, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::string file = dir.write("c.cyk", c.bytes);
        Step(file, 50);
        EXPECT_EQ(Outputs(), c.inEffect);
        EXPECT_EQ(m.sim.NextRowStart, 100);
    }
}

TEST_F(CycleReader, LoneLineFeedsReadAsCrLf) {
    const std::string crlf =
        "0 10 0 3 1 0 text\r\n100 20\r\n2 0 1 0\r\n\r\n200 0 0 0 1 0 x\r\n300 5 0 0 1 0\r\n\r\n";
    std::string lf;
    for (char ch : crlf)
        if (ch != '\r') lf += ch;
    const std::string a = dir.write("crlf.cyk", crlf), b = dir.write("lf.cyk", lf);
    Model other = m;
    for (double position : {0.0, 50.0, 150.0, 99.0, 250.0, 350.0, 500.0}) {
        SCOPED_TRACE(position);
        std::swap(m, other);
        Step(a, position);
        std::swap(m, other);
        Step(b, position);
        EXPECT_EQ(Outputs(), (Row{other.sim.RowStart, other.sim.RowSpeed, other.sim.RowSlope,
                                  other.sim.RowMode, other.sim.RowDt, other.sim.RowCurve}));
        EXPECT_EQ(m.sim.NextRowStart, other.sim.NextRowStart);
        EXPECT_EQ(m.sim.KeyCommand, other.sim.KeyCommand);
        EXPECT_EQ(m.cyc.CycleRowAhead, other.cyc.CycleRowAhead);
    }
    EXPECT_EQ(m.sim.RowStart, 300);  // the empty line at the end let the last row take effect
}

TEST_F(CycleReader, EntriesThatAreNoNumbers) {
    const std::vector<std::string> entries = {"1,5",   "1e400", "-1e999", "\xe5",  "1\xe5",
                                              "1.2.3", "e5",    "1e",     "--1",   "0x10",
                                              "inf",   "nan",   ".",      "1e+-2", "12a"};
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        SetUp();
        const std::string file =
            dir.write("c.cyk", "0 10 0 0 1 0\r\n100 " + entry + " 0 0 1 0\r\n");
        try {
            Step(file, 50);
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.file(), file);
            // The entry as text: Windows-1252 bytes shown as UTF-8.
            EXPECT_NE(std::string(e.what()).find("ogiltigt tal \"" + DisplayBytes(entry) + "\""),
                      std::string::npos)
                << e.what();
        }
    }
}

// After a bad entry the row ahead holds the numbers read before it, and the
// next call reads on after the entry.
TEST_F(CycleReader, ReadingGoesOnAfterABadEntry) {
    const std::string file =
        dir.write("c.cyk", "0 10 0 0 1 0\r\n100 1,5 2 0 1 0\r\n200 30 0 0 1 0\r\n");
    EXPECT_THROW(Step(file, 50), IoError);
    EXPECT_EQ(m.cyc.CycleRowInEffect, (Row{0, 10, 0, 0, 1, 0}));
    EXPECT_EQ(m.cyc.CycleRowAhead, (Row{100, 10, 0, 0, 1, 0}));  // partly overwritten
    EXPECT_EQ(Outputs(), (Row{0, 1, 0, 0, 0, 0}));  // from the row handed out before the error
    EXPECT_EQ(m.sim.NextRowStart, 0);

    Step(file, 50);  // the row ahead (key 100) is not passed: nothing read, no error
    Step(file, 150);
    EXPECT_EQ(Outputs(), (Row{100, 10, 0, 0, 1, 0}));
    EXPECT_EQ(m.cyc.CycleRowAhead, (Row{2, 0, 1, 0, 200, 30}));
}

TEST_F(CycleReader, MissingFileFailsAtEveryStepNamingTheFile) {
    const std::string file = dir.file("NO.CYK");
    for (int i = 0; i < 3; ++i) {
        try {
            Step(file, 50);
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.file(), file);
            EXPECT_NE(std::string(e.what()).find("kan inte öppnas"), std::string::npos);
        }
    }
    EXPECT_EQ(m.cyc.CycleOpenName, file);
    EXPECT_EQ(m.sim.RowStart, kUntouched);

    // Once the file is there, the same call reads it.
    test::WriteFileBytes(file, "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n");
    Step(file, 50);
    EXPECT_EQ(m.sim.RowSpeed, 10);

    EXPECT_THROW(Step(dir.path().string(), 50), IoError);  // a folder is no cycle file
}

// The first call of a run reads the file from its start, wherever the last run ended.
TEST_F(CycleReader, ANewRunOpensTheFileAgain) {
    const std::string file = dir.write("c.cyk", "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n");
    Step(file, 150);
    ASSERT_EQ(m.sim.RowSpeed, 10);

    test::WriteFileBytes(file, "0 11 0 0 1 0\r\n100 21 0 0 1 0\r\n200 0 0 0 1 0\r\n");
    m.sim.StepCount = 0;
    Step(file, 50);  // step 1: reopened; nothing to read below the row ahead (100)
    EXPECT_EQ(m.sim.RowSpeed, 10);
    Step(file, 150);
    EXPECT_EQ(m.sim.RowSpeed, 21);
}

TEST_F(CycleReader, BackslashesInTheNameAreFolderSeparators) {
    const std::string file = dir.write("sub/c.cyk", "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n");
    std::string stored = file;
    for (char& ch : stored)
        if (ch == '/') ch = '\\';
    Step(stored, 50);
    EXPECT_EQ(m.sim.RowSpeed, 10);
    EXPECT_EQ(m.cyc.CycleOpenName, stored);
}

// ------------------------------------------------------------ resync

class CycleResync : public CycleReader {
  protected:
    // The loaded state: the restored rows, not the reader's file.
    void Load(const Row& inEffect, const Row& ahead, char cycleType) {
        m.cyc.CycleRowInEffect = inEffect;
        m.cyc.CycleRowAhead = ahead;
        m.sim.CycleType = CycleType{cycleType};
        m.sim.StepCount = 40;
        m.sim.KeyCommand = '.';
        SetOutputs(kUntouched);
    }
    void ExpectOutputsUntouched() {
        EXPECT_EQ(Outputs(),
                  (Row{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}));
        EXPECT_EQ(m.sim.NextRowStart, kUntouched);
        EXPECT_EQ(m.sim.KeyCommand, '.');
    }
};

TEST_F(CycleResync, GoesOnAfterTheRestoredPair) {
    // Both restored rows occur more than once; the pair is where the row in
    // effect is followed directly by the row ahead.
    const Row inEffect{100, 20, 0, 3, 1, 0}, ahead{300, 30, 0, 0, 1, 0};
    const std::string time = dir.write("TID.CYK",
                                       "0 10 0 0 1 0\r\n300 30 0 0 1 0\r\n"
                                       "100 20 0 3 1 0\r\n200 25 0 0 1 0\r\n"
                                       "100 20 0 3 1 0\r\n300 30 0 0 1 0\r\n"
                                       "400 40 0 0 1 0\r\n500 0 0 0 1 0\r\n");
    const std::string map = dir.write("KARTA.CYK", "0 99 0 0 1 0\r\n");
    m.cfg.Ttidd = time;
    m.cfg.Tkarta = map;
    Step(map, 5);  // another file is open before the load

    Load(inEffect, ahead, 'T');
    ResyncCycleReader(m);
    ExpectOutputsUntouched();
    EXPECT_EQ(m.cyc.CycleOpenName, time);
    EXPECT_EQ(m.cyc.CycleRowInEffect, inEffect);
    EXPECT_EQ(m.cyc.CycleRowAhead, ahead);

    Step(time, 350);
    EXPECT_EQ(Outputs(), ahead);
    EXPECT_EQ(m.sim.NextRowStart, 400);
    EXPECT_EQ(m.sim.KeyCommand, ' ');  // the restored row in effect had mode 3
    Step(time, 450);
    EXPECT_EQ(m.sim.RowSpeed, 40);
}

// Without the pair the reader behaves as one that has just opened the file.
TEST_F(CycleResync, WithoutThePairTheReaderStartsAtTheTop) {
    const std::string map = dir.write(
        "KARTA.CYK", "0 10 0 0 1 0\r\n100 20 0 0 1 0\r\n200 0 0 3 1 0\r\n300 0 0 0 1 0\r\n");
    const std::string bad = dir.write("BAD.CYK", "0 10 0 0 1 0\r\n100 x 0 0 1 0\r\n");
    struct Case {
        const char* what;
        std::string file;
        Row inEffect, ahead;
    };
    const std::vector<Case> cases = {
        {"no row read yet", map, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {"rows not in the file", map, {0, 10, 0, 0, 1, 0}, {40, 0, 0, 0, 1, 0}},
        {"pair not one after the other", map, {0, 10, 0, 0, 1, 0}, {200, 0, 0, 3, 1, 0}},
        {"bad entry before the pair", bad, {0, 10, 0, 0, 1, 0}, {100, 20, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        m.cfg.Tkarta = c.file;
        m.cfg.Ttidd = dir.file("NOT-THIS.CYK");
        Load(c.inEffect, c.ahead, 'K');
        Model fresh = m;  // will open the file at its first call
        fresh.cyc.CycleOpenName.clear();

        ResyncCycleReader(m);
        ExpectOutputsUntouched();
        EXPECT_EQ(m.cyc.CycleRowInEffect, c.inEffect);
        EXPECT_EQ(m.cyc.CycleRowAhead, c.ahead);
        EXPECT_EQ(m.cyc.CycleOpenName, c.file);

        for (double position : {c.ahead[0] + 0.5, 150.0, 250.0, 1000.0}) {
            SCOPED_TRACE(position);
            bool failed = false, freshFailed = false;
            try {
                Step(c.file, position);
            } catch (const IoError&) {
                failed = true;
            }
            std::swap(m, fresh);
            try {
                Step(c.file, position);
            } catch (const IoError&) {
                freshFailed = true;
            }
            std::swap(m, fresh);
            EXPECT_EQ(failed, freshFailed);
            EXPECT_EQ(m.cyc.CycleRowInEffect, fresh.cyc.CycleRowInEffect);
            EXPECT_EQ(m.cyc.CycleRowAhead, fresh.cyc.CycleRowAhead);
            EXPECT_EQ(m.sim.NextRowStart, fresh.sim.NextRowStart);
            EXPECT_EQ(m.sim.KeyCommand, fresh.sim.KeyCommand);
        }
    }
}

TEST_F(CycleResync, AMissingFileIsReportedByTheNextRead) {
    m.cfg.Ttidd = dir.file("GONE.CYK");
    Load({0, 10, 0, 0, 1, 0}, {100, 20, 0, 0, 1, 0}, 'T');
    ResyncCycleReader(m);  // no error here
    ExpectOutputsUntouched();
    EXPECT_EQ(m.cyc.CycleOpenName, m.cfg.Ttidd);
    EXPECT_THROW(Step(m.cfg.Ttidd, 150), IoError);
    CloseCycleFile(m);
    EXPECT_FALSE(m.cyc.File);
}

}  // namespace
}  // namespace kravelo

namespace kravelo {
namespace {

// The numbers are read in 64 KiB pieces of the file: a number, a line's rest
// or a 255-byte entry that runs over the end of a piece reads as if the file
// were one piece.
TEST(CycleFileBuffer, NumbersAcrossTheEndOfABuffer) {
    test::TempDir dir;
    const std::string row = "1234.5 -6.25 7 0 1e1 8\r\n";
    const std::string longEntry = std::string(300, '9');  // 255 bytes, then the next number
    for (std::size_t pad = 65536 - row.size() - 2; pad <= 65536 + 2; ++pad) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        // `pad` bytes of blanks and line ends in front, then rows, one with a
        // tail of text, one with a long entry.
        std::string bytes(pad, ' ');
        for (std::size_t i = 0; i < pad; i += 40) bytes[i] = '\n';
        bytes += row + "9 8 7 6 5 4 and a tail\r\n" + row + longEntry + " 1 2 3 4\r\n" + row;
        const std::string file = dir.write("cross.cyk", bytes);
        auto f = OpenCycleFile(file);
        std::array<double, 6> got{};
        const std::array<double, 6> want = {1234.5, -6.25, 7, 0, 10, 8};
        ReadCycleNumbers(*f, got);
        EXPECT_EQ(got, want);
        ReadCycleNumbers(*f, got);
        EXPECT_EQ(got, (std::array<double, 6>{9, 8, 7, 6, 5, 4}));
        ReadCycleNumbers(*f, got);
        EXPECT_EQ(got, want);
        ReadCycleNumbers(*f, got);
        EXPECT_EQ(got[0], std::stod(std::string(255, '9')));
        EXPECT_EQ(got[1], std::stod(std::string(45, '9')));  // the rest of the entry
        EXPECT_EQ(got[5], 4);
        ReadCycleNumbers(*f, got);
        EXPECT_EQ(got, want);
    }
}

}  // namespace
}  // namespace kravelo

namespace kravelo {
namespace {

// What a reader gives, call after call, until the end of the file: each row
// (columns a bad entry left unwritten keep their old value), each error, and
// whether the file is at its end; twice, with a rewind between.
std::vector<std::string> CallsOf(CycleFile& f) {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
        f.Rewind();
        std::array<double, 6> row;
        row.fill(-1);
        out.push_back(f.AtEnd() ? "end" : "more");
        for (int call = 0; call < 10000 && !f.AtEnd(); ++call) {
            std::string text;
            try {
                ReadCycleNumbers(f, row);
            } catch (const IoError& e) {
                text = e.what();
            }
            char buf[200];
            std::snprintf(buf, sizeof buf, "%a %a %a %a %a %a", row[0], row[1], row[2], row[3],
                          row[4], row[5]);
            out.push_back(text + buf + (f.AtEnd() ? " end" : ""));
        }
        ReadCycleNumbers(f, row);  // past the end: zeros
        out.push_back(row == std::array<double, 6>{} ? "zeros" : "not zeros");
    }
    return out;
}

// A run of a sweep reads its cycle from the calls recorded from the file: the
// same rows, errors and ends as reading the file, for the fixtures and for
// files of odd bytes.
TEST(CycleFileReplay, GivesWhatTheFileGives) {
    test::TempDir dir;
    std::vector<std::string> files;
    for (const auto& e :
         std::filesystem::directory_iterator(test::SourceDir() / "tests/data/cycle"))
        files.push_back(e.path().string());
    std::mt19937 rng(11);
    static const char kBytes[] = "0123456789 .-+eE\t\r\n\r\nx,\0";
    const std::string alphabet(kBytes, sizeof kBytes - 1);  // the NUL byte too
    for (int i = 0; i < 300; ++i) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, 400)(rng), ' ');
        for (char& c : bytes)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        files.push_back(dir.write("odd" + std::to_string(i) + ".cyk", bytes));
    }
    files.push_back(dir.write("empty.cyk", ""));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        auto live = OpenCycleFile(file);
        auto replayed = OpenCycleFile(file);
        auto calls = RecordCycleCalls(*replayed, 1 << 20);
        ASSERT_TRUE(calls);
        replayed->Replay(calls);
        EXPECT_EQ(CallsOf(*replayed), CallsOf(*live));
    }
    // A file larger than the limit is read as ever.
    auto big = OpenCycleFile(files.front());
    EXPECT_FALSE(RecordCycleCalls(*big, 1));
}

}  // namespace
}  // namespace kravelo
