// The table lookups: the worked cases of the one- and two-dimensional lookup,
// the error file, and the cached lookups against the scanning readers.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/errors.h"
#include "formats/numbers.h"
#include "formats/table_lookup.h"
#include "formats/table_reader.h"
#include "tests/support/lookup_outcome.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::ReadFileBytes;
using test::TempDir;
namespace fs = std::filesystem;

// Runs the body with the current folder set to a fresh temporary folder.
class InFolder {
  public:
    explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(old_); }

  private:
    fs::path old_;
};

// What one lookup gives: its value, or the two lines of the error stop (and
// the bytes it left in ERROR.TAB), or the text of an input/output error.
using Outcome = test::LookupOutcome;

template <class F>
Outcome Run(F&& lookupCall) {
    Outcome o;
    std::error_code ec;
    fs::remove("ERROR.TAB", ec);
    try {
        o.value = lookupCall();
    } catch (const TableLookupFailed& e) {
        o.failed = true;
        WriteErrorTab(e);  // as the program does before it ends
        o.error = e.line1 + "|" + e.line2 + "|" + ReadFileBytes("ERROR.TAB");
    } catch (const IoError& e) {
        o.failed = true;
        o.error = std::string("io: ") + e.what();
    }
    return o;
}

// The scanning reader and the cached lookup must agree; returns their outcome.
struct Lookups {
    Lookups() = default;
    explicit Lookups(const TableCache& learnt) : m(learnt) {}
    TableCache m;
    Outcome One(const std::string& file, const std::string& id, char mode, int column, double arg) {
        Outcome scan = Run([&] { return TABR1Scan(file, id, mode, column, arg); });
        Outcome cached = Run([&] { return TABR1(m, file, id, mode, column, arg); });
        EXPECT_EQ(scan, cached) << "TABR1 id " << id << " mode " << mode << " column " << column
                                << " arg " << arg;
        return scan;
    }
    Outcome Two(const std::string& file, const std::string& id, char columnMode, double rowArg,
                double columnArg, char rowMode) {
        Outcome scan =
            Run([&] { return TABR2Scan(file, id, columnMode, rowArg, columnArg, rowMode); });
        Outcome cached =
            Run([&] { return TABR2(m, file, id, columnMode, rowArg, columnArg, rowMode); });
        EXPECT_EQ(scan, cached) << "TABR2 id " << id << " modes " << columnMode << rowMode
                                << " row " << rowArg << " column " << columnArg;
        return scan;
    }
    double Value1(const std::string& file, const std::string& id, char mode, int column,
                  double arg) {
        Outcome o = One(file, id, mode, column, arg);
        EXPECT_FALSE(o.failed) << o.error;
        return o.value;
    }
    double Value2(const std::string& file, const std::string& id, char columnMode, double rowArg,
                  double columnArg, char rowMode) {
        Outcome o = Two(file, id, columnMode, rowArg, columnArg, rowMode);
        EXPECT_FALSE(o.failed) << o.error;
        return o.value;
    }
};

class LookupTest : public ::testing::Test {
  protected:
    TempDir dir;
    InFolder here{dir.path()};
    Lookups lk;
    std::string Write(const std::string& bytes) {
        lk.m.Clear();
        return dir.write("t" + std::to_string(++files_) + ".tab", bytes);
    }

  private:
    int files_ = 0;
};

// ---- One-dimensional lookup ----

TEST_F(LookupTest, OneDimInterpolatesFromTheImplicitZeroPoint) {
    std::string f = Write("tab 1 \r\n1000 100\r\n2000 120\r\n\r\n");
    struct Case {
        char mode;
        double arg, expected;
    } cases[] = {
        {'i', -1, 0},     {'+', -1, 0},     {'-', -1, 0},     {'i', 500, 50},
        {'i', 0, 0},      {'i', 1000, 100}, {'i', 1500, 110}, {'+', 1500, 120},
        {'-', 1500, 100}, {'+', 500, 100},  {'-', 500, 0},    {'x', 1999, 119.98},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(lk.Value1(f, "1", c.mode, 1, c.arg), c.expected) << c.mode << " " << c.arg;
    // At or above the last key the search reads on to the end of the file.
    EXPECT_TRUE(lk.One(f, "1", 'i', 1, 2000).failed);
    // Column 0 gives the key itself.
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 0, 1500), 1500);
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", '+', 0, 1500), 2000);
}

TEST_F(LookupTest, OneDimRowsAndHeadersKeepTheirQuirks) {
    // Header line ending at its id: the next line is never a row.
    std::string skipped = Write("tab 1\r\n500 999\r\n1000 100\r\n2000 120\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(skipped, "1", 'i', 1, 500), 50);
    // A word after the id: the next line is the first possible row.
    std::string kept = Write("tab 1 Nm\r\n500 999\r\n1000 100\r\n2000 120\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(kept, "1", 'i', 1, 500), 999);
    // The row that ends the search on the last line of the file: error stop.
    std::string last = Write("tab 1 \r\n1000 100\r\n2000 120\r\n");
    EXPECT_TRUE(lk.One(last, "1", 'i', 1, 1500).failed);
    EXPECT_DOUBLE_EQ(lk.Value1(last, "1", 'i', 1, 500), 50);

    // Text lines and empty lines are passed over; a number in a title line
    // makes it a row; "1,5" is passed over as a key and is 0 as a value; a
    // lone key gives 0; a row without a token at the column keeps the value
    // of the row before.
    std::string rows = Write(
        "first line\r\nTabell 7 x\r\nspeed values\r\n\r\n10 1\r\ntitle 20.0 at\r\n"
        "1,5 30 3\r\n40 1,5\r\n50\r\n60 6 7\r\n\r\n70 x\r\n\r\n");
    // Rows read for column 1: (10,1) (20,0) (30,3) (40,0) (50,0) (60,6) (70,0);
    // for column 2: (10,0) (20,0) (30,0) (40,0) (50,0) (60,7) (70,7).
    struct Case {
        int column;
        double arg, expected;
    } cases[] = {
        {1, 5, 0.5}, {1, 10, 1},   {1, 15, 0.5}, {1, 25, 1.5}, {1, 35, 1.5}, {1, 45, 0}, {1, 55, 3},
        {1, 65, 3},  {2, 55, 3.5}, {2, 65, 7},   {2, 15, 0},   {0, 33, 33},  {0, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(lk.Value1(rows, "7", 'i', c.column, c.arg), c.expected)
            << "column " << c.column << " arg " << c.arg;
    EXPECT_TRUE(lk.One(rows, "7", 'i', 1, 70).failed);  // reads on to the end
}

TEST_F(LookupTest, OneDimTablesAndIds) {
    std::string f = Write(
        "TAB2 a \r\n1 10\r\n\r\ntAb b\r\n\r\nTab A x\r\n1 20\r\n\r\n"
        "tab b x\r\n2 30\r\n\r\nta b\r\n1 40\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(f, "0", '+', 1, 0.5), 10);  // the first table
    EXPECT_DOUBLE_EQ(lk.Value1(f, "a", '+', 1, 0.5), 10);  // TAB2 is a header token
    EXPECT_DOUBLE_EQ(lk.Value1(f, "A", '+', 1, 0.5), 20);  // ids keep their case
    EXPECT_DOUBLE_EQ(lk.Value1(f, "b", '+', 1, 0.5), 30);  // tAb is no header token
    EXPECT_TRUE(lk.One(f, "c", 'i', 1, 0.5).failed);
    // Past its last key table "a" reads on through the rows of "A" and "b":
    // rows (1,10) (1,20) (2,30).
    EXPECT_DOUBLE_EQ(lk.Value1(f, "a", '+', 1, 1.5), 30);
    EXPECT_DOUBLE_EQ(lk.Value1(f, "a", 'i', 1, 1.5), 25);
}

// ---- Two-dimensional lookup ----

TEST_F(LookupTest, TwoDimWorkedCases) {
    std::string f = Write("tab 2 1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n");
    struct Case {
        char columnMode, rowMode;
        double row, column, expected;
    } cases[] = {
        {'i', 'i', 15, 1500, 2.5}, {'i', 'i', 5, 1500, 0.75}, {'i', 'i', 15, 500, 1.0},
        {'-', '-', 15, 1500, 1.0}, {'+', '+', 15, 1500, 4.0}, {'i', 'i', -1, 1500, 0},
        {'i', 'i', 15, -1, 0},     {'+', '+', -1, -1, 0},     {'i', 'i', 10, 1000, 1.0},
        {'i', 'i', 0, 0, 0},       {'+', 'i', 15, 1000, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(lk.Value2(f, "2", c.columnMode, c.row, c.column, c.rowMode), c.expected)
            << c.columnMode << c.rowMode << " " << c.row << " " << c.column;
    // Column headers on the line after the header.
    std::string below = Write("tab 2 map\r\n1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value2(below, "2", 'i', 15, 1500, 'i'), 2.5);
    // Rows on consecutive lines: row 20 is passed over and the file ends.
    std::string tight = Write("tab 2 1000 2000\r\n10 1.0 2.0\r\n20 3.0 4.0\r\n");
    EXPECT_TRUE(lk.Two(tight, "2", 'i', 15, 1500, 'i').failed);
}

TEST_F(LookupTest, TwoDimHeaderSearchAndRowLimit) {
    std::string f = Write(
        "tab 3 1000 2000\r\n10 9 9\r\n\r\n20 9 9\r\n\r\n"
        "tab 2 1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value2(f, "2", 'i', 15, 1500, 'i'), 2.5);
    EXPECT_DOUBLE_EQ(lk.Value2(f, "0", 'i', 15, 1500, 'i'), 9);
    EXPECT_TRUE(lk.Two(f, "7", 'i', 15, 1500, 'i').failed);
    // The header search stops at the end of the file only in an empty file;
    // no column read then means no error.
    std::string empty = Write("");
    EXPECT_DOUBLE_EQ(lk.Value2(empty, "7", 'i', 15, -1, 'i'), 0);
    EXPECT_TRUE(lk.Two(empty, "7", 'i', 15, 0, 'i').failed);
    EXPECT_TRUE(lk.One(empty, "7", 'i', 1, -1).failed);
    // Pairs: after a pair whose second token is the id, the next pair on the
    // same line is examined; after any other pair the line is passed over.
    std::string pair = Write("x 2 tab 2 1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value2(pair, "2", 'i', 15, 1500, 'i'), 2.5);
    std::string other = Write("x 3 tab 2 1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n");
    EXPECT_TRUE(lk.Two(other, "2", 'i', 15, 1500, 'i').failed);

    // 31 columns: with the upper column the 31st the row search ends after
    // the first row, whatever its key.
    std::string headers = "tab 5", row10 = "10", row20 = "20";
    for (int k = 1; k <= 31; ++k) {
        headers += " " + std::to_string(k);
        row10 += " " + std::to_string(k);
        row20 += " " + std::to_string(100 + k);
    }
    std::string wide = Write(headers + "\r\n" + row10 + "\r\n\r\n" + row20 + "\r\n\r\n");
    // Column 30: rows 10 and 20 as usual, 29.5 + (129.5 - 29.5) * 5 / 10.
    EXPECT_DOUBLE_EQ(lk.Value2(wide, "5", 'i', 15, 29.5, 'i'), 79.5);
    // Column 31: only row 10, so 15 extrapolates from the zero row.
    EXPECT_DOUBLE_EQ(lk.Value2(wide, "5", 'i', 15, 30.5, 'i'), 45.75);
}

// ---- The error stop ----

TEST(LookupRealText, TwentyTwoCharacters) {
    const std::pair<double, const char*> cases[] = {
        {1250, " 1.25000000000000E+003"},
        {-1, "-1.00000000000000E+000"},
        {0, " 0.00000000000000E+000"},
        {1e-5, " 1.00000000000000E-005"},
        {-2.5e300, "-2.50000000000000E+300"},
        {1.0 / 3, " 3.33333333333333E-001"},
        // Fifteen significant digits that round up into the next decade move
        // the exponent: 999.9999999999999 is 1.000...0 x 10^3 once rounded.
        {999.9999999999999, " 1.00000000000000E+003"},
        {-9.99999999999999949e14, "-1.00000000000000E+015"},
    };
    for (const auto& [v, s] : cases) EXPECT_EQ(lookup::RealText(v), s) << v;
    EXPECT_EQ(lookup::RealText(INFINITY).size(), 22u);
    EXPECT_EQ(lookup::RealText(NAN).size(), 22u);
}

TEST_F(LookupTest, ErrorFileBytes) {
    std::string f = Write("tab 1 \r\n1000 100\r\n");
    // A lookup only throws; the program writes the file before it ends.
    EXPECT_THROW(TABR1(lk.m, f, "9", 'i', 1, 1250), TableLookupFailed);
    EXPECT_FALSE(fs::exists("ERROR.TAB"));
    try {
        TABR1(lk.m, f, "9", 'i', 1, 1250);
    } catch (const TableLookupFailed& e) {
        WriteErrorTab(e);
    }
    EXPECT_EQ(ReadFileBytes("ERROR.TAB"),
              "Avbrott p g a att TABR1 inte funnit n\xE2\x80\xA0got inv\xE2\x80\x9E"
              "rde i " +
                  f +
                  "\r\n"
                  "tabell nr 9 som \xE2\x80\x9Er st\xE2\x80\x9Drre \xE2\x80\x9En  "
                  "1.25000000000000E+003\r\n");
    try {
        TABR2Scan(f, "1", 'i', -0.5, 1250, 'i');
        ADD_FAILURE();
    } catch (const TableLookupFailed& e) {
        WriteErrorTab(e);
    }
    EXPECT_EQ(ReadFileBytes("ERROR.TAB"),
              "Avbrott p g a att TABR2 inte funnit n\x86got inv\x84rdepar i " + f +
                  "\r\ntabell nr 1 som \x84r st\x94rre \x84n  1.25000000000000E+003 / "
                  "-5.00000000000000E-001\r\n");
    // The exception carries the same lines.
    try {
        TABR2(lk.m, f, "1", 'i', -0.5, 1250, 'i');
        ADD_FAILURE();
    } catch (const TableLookupFailed& e) {
        EXPECT_EQ(e.line1 + "\r\n" + e.line2 + "\r\n", ReadFileBytes("ERROR.TAB"));
    }
}

TEST_F(LookupTest, FilesThatCannotBeReadOrWritten) {
    std::string missing = dir.file("none.tab");
    EXPECT_THROW(TABR1(lk.m, missing, "1", 'i', 1, 1), IoError);
    EXPECT_THROW(TABR2(lk.m, missing, "1", 'i', 1, 1, 'i'), IoError);
    EXPECT_THROW(TABR1Scan(missing, "1", 'i', 1, 1), IoError);
    EXPECT_THROW(TABR1(lk.m, dir.path().string(), "1", 'i', 1, 1), IoError);  // a folder

    // ERROR.TAB that cannot be written: the failure names it.
    std::string f = Write("nothing here\r\n");
    fs::create_directory("ERROR.TAB");
    try {
        TABR1(lk.m, f, "1", 'i', 1, 1);
        ADD_FAILURE();
    } catch (const TableLookupFailed& e) {
        try {
            WriteErrorTab(e);
            ADD_FAILURE();
        } catch (const IoError& w) {
            EXPECT_EQ(w.file(), "ERROR.TAB");
        }
    }
}

// ---- Line ends, odd bytes, long tokens ----

TEST_F(LookupTest, LoneLineFeedReadsAsCarriageReturnLineFeed) {
    const std::string crlf =
        "tab 1\r\nskipped 5 5\r\n1000 100\r\n2000 120\r\n\r\n"
        "tab 2 1000 2000\r\n10 1.0 2.0\r\n\r\n20 3.0 4.0\r\n\r\n";
    std::string lf;
    for (char c : crlf)
        if (c != '\r') lf += c;
    std::string a = Write(crlf), b = Write(lf);
    for (double arg : {-1.0, 0.0, 500.0, 1000.0, 1500.0, 2000.0, 2500.0, 1e9})
        EXPECT_EQ(lk.One(a, "1", 'i', 1, arg).value, lk.One(b, "1", 'i', 1, arg).value) << arg;
    for (double row : {-1.0, 5.0, 15.0, 20.0, 25.0})
        for (double col : {-1.0, 500.0, 1500.0, 2000.0, 2500.0}) {
            Outcome x = lk.Two(a, "2", 'i', row, col, 'i'), y = lk.Two(b, "2", 'i', row, col, 'i');
            EXPECT_EQ(x.failed, y.failed);
            EXPECT_EQ(x.value, y.value);
        }
}

TEST(LookupLineEnds, EveryLoneLineFeedGetsACarriageReturn) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"x", "x"},
        {"\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb\n", "a\r\nb\r\n"},
        {"\r", "\r"},
        {"a\r\r\n\r", "a\r\r\n\r"},
        {std::string("\0\n\0", 3), std::string("\0\r\n\0", 4)},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(lookup::NormaliseLineEnds(bytes), text) << testing::PrintToString(bytes);
}

TEST_F(LookupTest, SeparatorsAndLongTokens) {
    // Tabs, NUL bytes, national letters and "!" separate; a comma joins.
    using namespace std::string_literals;
    std::string f = Write(
        "tab\t1\xE5x\r\n1000\x00"
        "100\r\n\xF6"
        "2000!120\r\n3000 1,5\r\n\r\n"s);
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 1, 1500), 110);
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 1, 2500), 60);
    // Ids and tokens are cut to 250 characters.
    std::string longId(260, 'k');
    std::string g = Write("tab " + std::string(250, 'k') + "zz\r\n\r\n1 5\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(g, longId, '+', 1, 0.5), 5);
    std::string key = "1" + std::string(299, '0');  // 1e299 cut to 1e249
    std::string h = Write("tab 1 \r\n" + key + " 7\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(h, "1", '+', 1, 1e248), 7);
    EXPECT_TRUE(lk.One(h, "1", '+', 1, 1e250).failed);
}

// ---- Cached lookups against the scanning readers ----

std::vector<double> Arguments(std::initializer_list<double> keys) {
    std::vector<double> args{-1, -0.0, 0, 1e-9, 1e300, NAN, INFINITY, -INFINITY};
    for (double k : keys) {
        args.push_back(k);
        args.push_back(std::nextafter(k, -1e308));
        args.push_back(k + 0.37);
    }
    return args;
}

void CompareEngineTable(Lookups& lk, const std::string& file) {
    std::vector<double> rpm = Arguments({800, 1000, 3333, 6400, 6800});
    std::vector<double> nm = Arguments({10, 55, 120, 125, 140});
    for (const char* id : {"1", "0", "2", "6"})
        for (char mode : {'i', '+', '-'})
            for (int column : {1, 0, 2, -1})
                for (double a : rpm) lk.One(file, id, mode, column, a);
    const char modes[][2] = {{'i', 'i'}, {'+', '-'}, {'-', '+'}};
    for (const char* id : {"2", "5", "0", "9"})
        for (const auto& mm : modes)
            for (double r : rpm)
                for (double t : nm) lk.Two(file, id, mm[0], r, t, mm[1]);
}

TEST_F(LookupTest, CachedEqualsScanOnTheEngineTable) {
    std::string crlf = ReadFileBytes((test::SourceDir() / "tests/data/lookup/engine.tab").string());
    std::string lf;
    for (char c : crlf)
        if (c != '\r') lf += c;
    CompareEngineTable(lk, Write(crlf));
    CompareEngineTable(lk, Write(lf));
    // A realistic value for reference: 30 % of the way between two rows.
    std::string f = Write(crlf);
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 1, 920), 99.4 + (108.1 - 99.4) * 120 / 400);
}

TEST_F(LookupTest, CachedEqualsScanOnTheSampleCars) {
    int tables = 0;
    std::error_code ec;
    for (const auto& car : fs::directory_iterator(test::SourceDir() / "sample", ec)) {
        if (!car.is_directory()) continue;
        for (const auto& f : fs::directory_iterator(car.path(), ec)) {
            std::string ext = f.path().extension().string();
            for (char& c : ext) c = UpCase(c);
            if (ext != ".TAB") continue;
            CompareEngineTable(lk, f.path().string());
            ++tables;
        }
    }
    if (tables == 0) GTEST_SKIP() << "no sample car";
}

// Small random files built from the tokens and bytes that matter.
std::string RandomTable(std::mt19937& rng) {
    using namespace std::string_literals;
    static const std::string pieces[] = {
        "tab",
        "Tab",
        "TAB",
        "TAB2",
        "tAb",
        "ta",
        "Tabell",
        "Const",
        "x",
        "1",
        "2",
        "0",
        "3",
        "10",
        "20",
        "35.5",
        "-4",
        "1,5",
        "5.",
        ".5",
        "1e400",
        "1e308",
        "-1e308",
        "2e-5",
        "-0",
        "7",
        "100",
        "1000",
        "2000",
        "40",
        " ",
        "\t",
        "\0"s,
        "\xE5",
        "!",
        ",",
        "\r\n",
        "\r\n",
        "\r\n",
        "\n",
        "\n",
        "\r",
        "5 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 "
        "27 28 29 30 31 32 33\r\n",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 120);
    static const std::string starts[] = {
        "", "tab 1 \r\n", "tab 1\r\n", "Tab 2 1 10 20\r\n", "x 2 tab 2 1 2\n", "tab x\r\n3 4\r\n"};
    std::string s = starts[rng() % std::size(starts)];
    for (int i = length(rng); i > 0; --i) {
        std::size_t k = pick(rng);
        s += pieces[k];
        if (k < 30 && rng() % 3 != 0) s += ' ';
    }
    if (rng() % 2) s += "\r\n\r\n\r\n";
    return s;
}

TEST_F(LookupTest, CachedEqualsScanOnRandomFiles) {
    std::mt19937 rng(20240611);
    const std::vector<double> args = Arguments({1, 2, 10, 20, 40, 1000, 1e308});
    int stops = 0, values = 0;
    for (int file = 0; file < 30; ++file) {
        std::string f = Write(RandomTable(rng));
        for (const char* id : {"0", "1", "2", "x", ""}) {
            for (int column : {0, 1, 2, 31, -2})
                for (double a : args) {
                    char mode = "i+-"[rng() % 3];
                    (lk.One(f, id, mode, column, a).failed ? stops : values)++;
                }
            for (int k = 0; k < 100; ++k) {
                double r = args[rng() % args.size()], c = args[rng() % args.size()];
                char cm = "i+-"[rng() % 3], rm = "i+-"[rng() % 3];
                (lk.Two(f, id, cm, r, c, rm).failed ? stops : values)++;
            }
        }
    }
    // Both kinds of outcome occur often enough to mean something.
    EXPECT_GT(stops, 1000) << values;
    EXPECT_GT(values, 1000) << stops;
}

// ---- Resolved lookups against the scanning readers ----

// Arguments in the order a drive and worse give them: sweeps up and down in
// small and large steps, jumps, exact keys and their neighbours, and the odd
// ones (negative, -0, NaN, infinities, far beyond every key).
std::vector<double> Walk(std::mt19937& rng, const std::vector<double>& keys, double lo, double hi,
                         std::size_t n) {
    static const double odd[] = {-1,    -0.0,  0,     NAN,    INFINITY, -INFINITY,
                                 1e300, -1e-9, 1e308, -1e300, DBL_MAX,  -DBL_MAX};
    std::uniform_real_distribution<double> anywhere(lo, hi);
    std::uniform_int_distribution<int> run(1, 40);
    std::vector<double> out;
    double x = anywhere(rng);
    while (out.size() < n) {
        switch (rng() % 6) {
            case 0:    // up
            case 1: {  // down
                const double step = (hi - lo) / (rng() % 2 ? 400 : 25) * (rng() % 3 == 0 ? -1 : 1);
                for (int k = run(rng); k > 0; --k) out.push_back(x = x + step);
                break;
            }
            case 2:  // a jump
                out.push_back(x = anywhere(rng));
                break;
            case 3: {  // a key, just below it or just above
                const double k = keys[rng() % keys.size()];
                const double near[] = {k, std::nextafter(k, -INFINITY),
                                       std::nextafter(k, INFINITY)};
                out.push_back(x = near[rng() % 3]);
                break;
            }
            case 4:
                out.push_back(odd[rng() % std::size(odd)]);
                break;
            default:  // back and forth around where it is
                for (int k = run(rng); k > 0; --k)
                    out.push_back(x + (hi - lo) * 1e-3 * (k % 3 - 1));
        }
    }
    out.resize(n);
    return out;
}

// Several questions resolved in one cache, asked in turn with every argument
// of the walks, as a step asks them: each answer is the scanning reader's.
// Counts the answers that were values and those that were stops.
void CompareResolved(Lookups& lk, std::mt19937& rng, const std::string& file,
                     const std::vector<const char*>& ids, const std::vector<int>& columns,
                     const std::vector<double>& keys, double lo, double hi, double columnLo,
                     double columnHi, std::size_t n, int& values, int& stops) {
    struct One {
        std::string id;
        char mode;
        int column;
        OneDimLookup lookup;
    };
    struct Two {
        std::string id;
        char columnMode, rowMode;
        TwoDimLookup lookup;
    };
    std::vector<std::unique_ptr<One>> ones;
    std::vector<std::unique_ptr<Two>> twos;
    for (const char* id : ids) {
        for (int column : columns) {
            const char mode = "i+-x"[rng() % 4];
            ones.push_back(std::make_unique<One>(One{id, mode, column, {lk.m, id, mode, column}}));
        }
        const char cm = "i+-"[rng() % 3], rm = "i+-"[rng() % 3];
        twos.push_back(std::make_unique<Two>(Two{id, cm, rm, {lk.m, id, cm, rm}}));
    }
    const std::vector<double> args = Walk(rng, keys, lo, hi, n);
    const std::vector<double> columnArgs = Walk(rng, keys, columnLo, columnHi, n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = args[i], c = columnArgs[i];
        for (auto& q : ones) {
            Outcome scan =
                test::AskLookup([&] { return TABR1Scan(file, q->id, q->mode, q->column, a); });
            Outcome resolved = test::AskLookup([&] { return q->lookup.Value(file, a); });
            (scan.failed ? stops : values)++;
            ASSERT_EQ(scan, resolved) << "TABR1 id " << q->id << " mode " << q->mode << " column "
                                      << q->column << " arg " << a << " (" << i << ")";
        }
        for (auto& q : twos) {
            Outcome scan = test::AskLookup(
                [&] { return TABR2Scan(file, q->id, q->columnMode, a, c, q->rowMode); });
            Outcome resolved = test::AskLookup([&] { return q->lookup.Value(file, a, c); });
            (scan.failed ? stops : values)++;
            ASSERT_EQ(scan, resolved)
                << "TABR2 id " << q->id << " modes " << q->columnMode << q->rowMode << " row " << a
                << " column " << c << " (" << i << ")";
        }
    }
}

TEST_F(LookupTest, ResolvedEqualsScanOnRandomFiles) {
    std::mt19937 rng(20240917);
    const std::vector<double> keys = {1, 2, 3, 5, 7, 10, 20, 35.5, -4, 0.5, 40, 100, 1000, 2000};
    int values = 0, stops = 0;
    for (int file = 0; file < 60; ++file) {
        std::string f = Write(RandomTable(rng));
        CompareResolved(lk, rng, f, {"0", "1", "2", "x"}, {0, 1, 2, 31, -2}, keys, -10, 2500, -10,
                        2500, 60, values, stops);
    }
    EXPECT_GT(values, 10000) << stops;
    EXPECT_GT(stops, 10000) << values;
}

TEST_F(LookupTest, ResolvedEqualsScanOnTheEngineTables) {
    std::mt19937 rng(7);
    std::vector<std::string> files = {
        (test::SourceDir() / "tests/data/lookup/engine.tab").string()};
    std::error_code ec;
    for (const auto& car : fs::directory_iterator(test::SourceDir() / "sample", ec))
        if (car.is_directory())
            for (const auto& f : fs::directory_iterator(car.path(), ec))
                if (f.path().extension() == ".TAB" || f.path().extension() == ".tab")
                    files.push_back(f.path().string());
    std::vector<double> keys;
    for (double k = 0; k <= 8000; k += 2.5) keys.push_back(k);  // every key of these tables
    int values = 0, stops = 0;
    for (const std::string& f : files)
        CompareResolved(lk, rng, f, {"1", "2", "3", "4", "5", "6"}, {1, 0, 2}, keys, -50, 7000, -5,
                        200, 400, values, stops);
    EXPECT_GT(values, 5000) << stops;
    EXPECT_GT(stops, 1000) << values;
}

// A cache started from what another learnt (as each run of a sweep starts)
// answers as the scan, whatever the other had read, and so do both caches
// when what one learnt is taken from it. A copy checks each file at its first
// question, and Recheck makes a cache check them again.
TEST_F(LookupTest, LearntCachesAnswerAsTheScan) {
    std::mt19937 rng(3);
    const std::string f = dir.write(
        "engine.tab", ReadFileBytes((test::SourceDir() / "tests/data/lookup/engine.tab").string()));
    std::vector<double> keys;
    for (double k = 0; k <= 8000; k += 2.5) keys.push_back(k);
    int values = 0, stops = 0;
    auto everywhere = [&](Lookups& lookups) {
        CompareResolved(lookups, rng, f, {"1", "2", "5", "6"}, {1, 0, 2}, keys, -50, 7000, -5, 200,
                        300, values, stops);
    };
    // The first cache learns only low speeds and torques; the copy reads on.
    Lookups first;
    CompareResolved(first, rng, f, {"1", "2", "5"}, {1, 0}, keys, 0, 2000, 0, 60, 200, values,
                    stops);
    Lookups second(first.m);
    everywhere(second);

    // Questions resolved in a cache whose learning is then taken.
    OneDimLookup one(second.m, "1", 'i', 1);
    TwoDimLookup two(second.m, "2", 'i', 'i');
    EXPECT_EQ(kravelo::Run([&] { return one.Value(f, 1000); }),
              kravelo::Run([&] { return TABR1Scan(f, "1", 'i', 1, 1000); }));
    Lookups third(*second.m.TakeLearnt());
    for (double a : {920.0, 3333.0, 6400.0}) {
        EXPECT_EQ(kravelo::Run([&] { return one.Value(f, a); }),
                  kravelo::Run([&] { return TABR1Scan(f, "1", 'i', 1, a); }));
        EXPECT_EQ(kravelo::Run([&] { return two.Value(f, a, 55); }),
                  kravelo::Run([&] { return TABR2Scan(f, "2", 'i', a, 55, 'i'); }));
    }
    everywhere(second);
    everywhere(third);
    everywhere(first);
    EXPECT_GT(values, 3000) << stops;
    EXPECT_GT(stops, 500) << values;

    // An edited file (of another size): a copy made from a cache that read
    // it before reads it again at its first question; the cache itself
    // does once told to check.
    EXPECT_DOUBLE_EQ(third.Value1(f, "1", 'i', 1, 500), TABR1Scan(f, "1", 'i', 1, 500));
    test::WriteFileBytes(f, "tab 1 \r\n1000 500\r\n\r\n");
    Lookups fourth(third.m);
    EXPECT_DOUBLE_EQ(fourth.Value1(f, "1", 'i', 1, 500), 250);
    third.m.Recheck();
    EXPECT_DOUBLE_EQ(third.Value1(f, "1", 'i', 1, 500), 250);
}

// A resolved question holds nothing that the cache has freed: files, tables
// and columns dropped when the cache is full are resolved again.
TEST_F(LookupTest, ResolvedLookupsOutliveWhatTheCacheDrops) {
    std::string rows = "tab 1 \r\n";
    for (int k = 1; k <= 80; ++k) rows += std::to_string(k * 10) + " " + std::to_string(k) + "\r\n";
    rows += "\r\n";
    std::string headers = "tab 2", row10 = "10", row20 = "20";
    for (int k = 1; k <= 80; ++k) {
        headers += " " + std::to_string(k);
        row10 += " " + std::to_string(k % 7);
        row20 += " " + std::to_string(k % 5);
    }
    std::string table2 = headers + "\r\n" + row10 + "\r\n\r\n" + row20 + "\r\n\r\n";
    std::string f = dir.write("kept.tab", rows + table2);
    OneDimLookup one(lk.m, "1", 'i', 1);
    TwoDimLookup two(lk.m, "2", 'i', 'i');
    auto check = [&] {
        for (double a : {15.0, 55.0, 795.0}) {
            EXPECT_EQ(kravelo::Run([&] { return one.Value(f, a); }),
                      kravelo::Run([&] { return TABR1Scan(f, "1", 'i', 1, a); }));
            EXPECT_EQ(kravelo::Run([&] { return two.Value(f, 15, a / 10); }),
                      kravelo::Run([&] { return TABR2Scan(f, "2", 'i', 15, a / 10, 'i'); }));
        }
    };
    check();
    // More files than the cache keeps.
    for (int k = 0; k < 40; ++k)
        TABR1(lk.m, dir.write("f" + std::to_string(k), rows), "1", 'i', 1, 5);
    check();
    // More tables of one file, and more columns of one table.
    for (int k = 0; k < 70; ++k) {
        kravelo::Run([&] { return TABR1(lk.m, f, "id" + std::to_string(k), 'i', 1, 5); });
        kravelo::Run([&] { return TABR2(lk.m, f, "id" + std::to_string(k), 'i', 5, 5, 'i'); });
        TABR1(lk.m, f, "1", 'i', k, 5);
        check();
    }
}

// Another program's edit is seen once the watcher told of it, at the notice
// a frame takes: NoticeEdits as each frame calls it, until `seen` holds (at
// most 5 s, for a loaded machine).
bool SeenAfterNotice(TableCache& c, const std::function<bool()>& seen) {
    for (int i = 0; i < 1000; ++i) {
        c.NoticeEdits();
        try {
            if (seen()) return true;
        } catch (const IoError&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool Throws(const std::function<double()>& lookup) {
    try {
        lookup();
    } catch (const IoError&) {
        return true;
    }
    return false;
}

// The file name passed, an edited file (once the cache is cleared, or when
// the watcher told of the edit) and a removed file take effect.
TEST_F(LookupTest, ResolvedLookupsFollowTheFiles) {
    std::string a = dir.write("a.tab", "tab 1 \r\n1000 100\r\n\r\ntab 2 10\r\n100 7\r\n\r\n");
    std::string b = dir.write("b.tab", "tab 1 \r\n1000 300\r\n\r\ntab 2 10\r\n100 9\r\n\r\n");
    OneDimLookup one(lk.m, "1", 'i', 1);
    TwoDimLookup two(lk.m, "2", '+', '+');
    EXPECT_EQ(one.Value(a, 500), 50);
    EXPECT_EQ(two.Value(a, 50, 5), 7);
    EXPECT_EQ(one.Value(b, 500), 150);
    EXPECT_EQ(two.Value(b, 50, 5), 9);
    EXPECT_EQ(one.Value(a, 500), 50);
    test::WriteFileBytes(a, "tab 1 \r\n1000 500\r\n\r\ntab 2 10\r\n100 11\r\n\r\n");
    lk.m.Clear();
    EXPECT_EQ(one.Value(a, 500), 250);
    EXPECT_EQ(two.Value(a, 50, 5), 11);
    test::WriteFileBytes(a, "tab 1 \r\n1000 700.0\r\n\r\ntab 2 10\r\n100 13.0\r\n\r\n");
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return one.Value(a, 500) == 350; }));
    EXPECT_EQ(two.Value(a, 50, 5), 13);
    fs::remove(a);
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return Throws([&] { return one.Value(a, 500); }); }));
    EXPECT_THROW(two.Value(a, 50, 5), IoError);
    EXPECT_EQ(one.Value(b, 500), 150);
    test::WriteFileBytes(a, "tab 1 \r\n1000 100\r\n\r\n");
    EXPECT_EQ(one.Value(a, 500), 50);
    EXPECT_TRUE(kravelo::Run([&] { return two.Value(a, 50, 5); }).failed);
}

TEST_F(LookupTest, EditedFileTakesEffect) {
    std::string f = dir.write("edit.tab", "tab 1 \r\n1000 100\r\n\r\n");
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 1, 500), 50);
    test::WriteFileBytes(f, "tab 1 \r\n1000 300\r\n\r\n");
    lk.m.Clear();
    EXPECT_DOUBLE_EQ(lk.Value1(f, "1", 'i', 1, 500), 150);
    // Another program's edit: time passing alone changes no figure; the
    // watcher's notice, taken as a frame takes it, does.
    test::WriteFileBytes(f, "tab 1 \r\n1000 500.0\r\n\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_DOUBLE_EQ(TABR1(lk.m, f, "1", 'i', 1, 500), 150);
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return TABR1(lk.m, f, "1", 'i', 1, 500) == 250; }));
    // The same for an edit that puts the old size and modification time back,
    // and for a file replaced by renaming another over it.
    const auto before = fs::last_write_time(f);
    test::WriteFileBytes(f, "tab 1 \r\n1000 700.0\r\n\r\n");
    fs::last_write_time(f, before);
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return TABR1(lk.m, f, "1", 'i', 1, 500) == 350; }));
    const std::string other = dir.write("other.tab", "tab 1 \r\n1000 900.0\r\n\r\n");
    fs::rename(other, f);
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return TABR1(lk.m, f, "1", 'i', 1, 500) == 450; }));
    // The watch follows the file that replaced the old one.
    test::WriteFileBytes(f, "tab 1 \r\n1000 100.0\r\n\r\n");
    EXPECT_TRUE(SeenAfterNotice(lk.m, [&] { return TABR1(lk.m, f, "1", 'i', 1, 500) == 50; }));
    // A file removed meanwhile is an input/output error.
    fs::remove(f);
    EXPECT_TRUE(SeenAfterNotice(
        lk.m, [&] { return Throws([&] { return TABR1(lk.m, f, "1", 'i', 1, 500); }); }));
    // What the program writes itself is seen by the very next lookup.
    test::WriteFileBytes(f, "tab 1 \r\n1000 300.0\r\n\r\n");
    lk.m.Recheck();
    EXPECT_DOUBLE_EQ(TABR1(lk.m, f, "1", 'i', 1, 500), 150);
}

}  // namespace
}  // namespace kravelo
