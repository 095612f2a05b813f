// The gear table file: fifty numbers, five per gear, in any line structure.
#include <gtest/gtest.h>

#include <string>

#include "formats/errors.h"
#include "formats/gear_table.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::SourceDir;
using test::TempDir;

TEST(GearTableFile, ReadsFiveNumbersPerGearWhateverTheLineStructure) {
    const auto n = ReadGearTableFile((SourceDir() / "tests/data/core/gears5.tab").string());
    auto at = [&](int gear, int column) { return n[5 * (gear - 1) + column]; };
    EXPECT_EQ(at(1, 0), 6);
    EXPECT_EQ(at(1, 3), 130);
    EXPECT_EQ(at(1, 4), 98);
    EXPECT_EQ(at(2, 1), 3);
    // Gear 3 spreads over two lines, gears 4 and 5 share one.
    EXPECT_EQ(at(3, 2), 96);
    EXPECT_EQ(at(3, 3), 55);
    EXPECT_EQ(at(4, 3), 40);
    EXPECT_EQ(at(5, 0), 1000);
    EXPECT_EQ(at(5, 4), 98);
    // A five-gear table: gears 6 to 10 read as 0.
    for (int i = 25; i < 50; ++i) EXPECT_EQ(n[i], 0) << i;
}

struct GearFileCase {
    const char* name;
    std::string content;
    bool fails;
    double ratio1;  // number 4 (gear 1's ratio) when it does not fail
    double effB10;  // number 50 (gear 10's second efficiency)
};

// Test listings show the case by its name, not by the bytes of the struct.
void PrintTo(const GearFileCase& c, std::ostream* os) {
    *os << c.name;
}

class GearFile : public ::testing::TestWithParam<GearFileCase> {};

TEST_P(GearFile, ReadsOrFailsNamingTheFile) {
    const GearFileCase& c = GetParam();
    TempDir dir;
    const std::string name = dir.write("VX.TAB", c.content);
    if (c.fails) {
        try {
            ReadGearTableFile(name);
            FAIL() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.file(), name);
            EXPECT_NE(std::string(e.what()).find("VX.TAB"), std::string::npos);
        }
        return;
    }
    const auto n = ReadGearTableFile(name);
    EXPECT_EQ(n[3], c.ratio1);
    EXPECT_EQ(n[49], c.effB10);
}

std::string Numbers(int count, const char* sep) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += std::to_string(i) + sep;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GearFile,
    ::testing::Values(GearFileCase{"Fifty", Numbers(50, "\r\n"), false, 4, 50},
                      GearFileCase{"NoLastLineEnd", Numbers(49, " ") + "50", false, 4, 50},
                      GearFileCase{"Exponents", "1 2 3 1.3E2 -5e-1" + std::string(" 0") + "\n",
                                   false, 130, 0},
                      GearFileCase{"Empty", "", false, 0, 0},
                      // What follows the 50th number is never read.
                      GearFileCase{"TextAfterFifty", Numbers(50, "\t") + "slut", false, 4, 50},
                      GearFileCase{"Comma", "6 0 95 1,5 98\n", true, 0, 0},
                      GearFileCase{"Word", "6 0 95 fem 98\n", true, 0, 0},
                      GearFileCase{"TrailingWord", Numbers(20, " ") + "x", true, 0, 0},
                      GearFileCase{"EndlessToken", std::string(100000, '7'), true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GearTableFile, MissingFileIsAnIoError) {
    TempDir dir;
    EXPECT_THROW(ReadGearTableFile(dir.file("SAKNAS.TAB")), IoError);
}

}  // namespace
}  // namespace kravelo
