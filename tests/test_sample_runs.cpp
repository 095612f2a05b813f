// Whole runs of the sample start folder in the headless mode: the country
// road and the NEDC both run to their end code with plausible consumption,
// without leaving the road, and the complementary result file is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::SourceDir;
using test::TempDir;
using test::WriteFileBytes;

// One CSV line split into fields (quoted fields may hold commas).
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                out.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else if (c != '\r') {
            out.back() += c;
        }
    }
    return out;
}

// The last row of a trace, by column name.
std::map<std::string, std::string> LastTraceRow(const std::string& path) {
    std::istringstream in(ReadFileBytes(path));
    std::string header, line, last;
    std::getline(in, header);
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const std::vector<std::string> names = SplitCsv(header), values = SplitCsv(last);
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = values[i];
    return row;
}

struct RunCase {
    const char* name;
    char cycleType;     // line 37 of CONS.VAL
    double distanceKm;  // expected distance
    double minLitresPer100, maxLitresPer100;
};

// Test listings show the case by its name, not by the bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SampleRun, DrivesToTheEndCode) {
    const RunCase& c = GetParam();
    TempDir dir;
    const fs::path sample = SourceDir() / "sample";
    for (const char* f :
         {"CONS.VAL", "NEDC.CYK", "KARTA.CYK", "MOT1.BMP", "MOT2.BMP", "MOT3.BMP", "MOT4.BMP"})
        fs::copy_file(sample / f, dir.path() / f);
    fs::copy(sample / "Smabil16", dir.path() / "Smabil16");
    std::string cons = ReadFileBytes(dir.file("CONS.VAL"));
    // Line 37 is the cycle type: find the start of that line.
    std::size_t pos = 0;
    for (int line = 1; line < 37; ++line) pos = cons.find('\n', pos) + 1;
    cons[pos] = c.cycleType;
    WriteFileBytes(dir.file("CONS.VAL"), cons);

    const std::string cmd = std::string("\"") + KRAVELO_BINARY + "\" --headless --quiet --dir \"" +
                            dir.path().string() + "\" --trace \"" + dir.file("trace.csv") + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_FALSE(fs::exists(dir.file("ERROR.TAB")));
    EXPECT_TRUE(fs::exists(dir.file("RESULTATP.TXT")));
    EXPECT_FALSE(fs::exists(dir.file("RESULTAT.TXT")));  // flag 1 is always off

    auto row = LastTraceRow(dir.file("trace.csv"));
    EXPECT_EQ(row["ModeCode"], "100");
    EXPECT_EQ(row["Message"], "");  // neither "Dikeskörning" nor "Krock"
    const double km = std::stod(row["TotalDistance"]) / 1000.0;
    EXPECT_NEAR(km, c.distanceKm, 0.05);
    const double litres = 50.0 - std::stod(row["FuelLeft"]);
    const double per100 = litres / km * 100.0;
    EXPECT_GT(per100, c.minLitresPer100);
    EXPECT_LT(per100, c.maxLitresPer100);
    EXPECT_GT(std::stod(row["CoTotal"]), 0.0);
    EXPECT_GT(std::stod(row["NoxTotal"]), 0.0);
    EXPECT_GT(std::stod(row["HcTotal"]), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cycles, SampleRun,
                         ::testing::Values(RunCase{"CountryRoad", 'K', 15.80, 4.5, 7.5},
                                           RunCase{"Nedc", 'T', 11.03, 5.5, 9.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kravelo
