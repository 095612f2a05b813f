// Whole runs of the sample start folder in the headless mode: the country
// road, the NEDC, the WLTC and the FTP-75 run to their end code with plausible consumption,
// without leaving the road, and the complementary result file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/e2e_support.h"

namespace kravelo::test {
namespace {

namespace fs = std::filesystem;

struct RunCase {
    const char* name;
    char cycleType;         // line 37 of CONS.VAL
    const char* timeCycle;  // line 1 of CONS.VAL
    double distanceKm;      // expected distance
    double minLitresPer100, maxLitresPer100;
};

// Test listings show the case by its name, not by the bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class SampleRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SampleRun, DrivesToTheEndCode) {
    const RunCase& c = GetParam();
    TempDir tmp;
    const fs::path dir = CopySample(tmp);
    SetLine(dir / "CONS.VAL", 37, std::string(1, c.cycleType));
    SetLine(dir / "CONS.VAL", 1, c.timeCycle);
    const Trace t = RunTrace(tmp, "run", dir, "", -1);
    EXPECT_FALSE(fs::exists(dir / "ERROR.TAB"));
    EXPECT_TRUE(fs::exists(dir / "RESULTATP.TXT"));
    EXPECT_FALSE(fs::exists(dir / "RESULTAT.TXT"));  // flag 1 is always off

    ASSERT_FALSE(t.rows.empty());
    const std::size_t last = t.rows.size() - 1;
    EXPECT_EQ(t.At(last, "ModeCode"), "100");
    EXPECT_EQ(t.At(last, "Message"), "");  // neither "Dikeskörning" nor "Krock"
    const double km = t.Real(last, "TotalDistance") / 1000.0;
    EXPECT_NEAR(km, c.distanceKm, 0.05);
    const double litres = 50.0 - t.Real(last, "FuelLeft");
    const double per100 = litres / km * 100.0;
    EXPECT_GT(per100, c.minLitresPer100);
    EXPECT_LT(per100, c.maxLitresPer100);
    EXPECT_GT(t.Real(last, "CoTotal"), 0.0);
    EXPECT_GT(t.Real(last, "NoxTotal"), 0.0);
    EXPECT_GT(t.Real(last, "HcTotal"), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cycles, SampleRun,
                         ::testing::Values(RunCase{"CountryRoad", 'K', "NEDC.CYK", 15.80, 4.5, 7.5},
                                           RunCase{"Nedc", 'T', "NEDC.CYK", 11.03, 5.5, 9.0},
                                           RunCase{"Wltc", 'T', "WLTC.CYK", 23.30, 5.5, 9.0},
                                           RunCase{"Ftp75", 'T', "FTP75.CYK", 17.80, 5.5, 9.0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kravelo::test
