/*
 * Unit tests of the number helpers in sim/common.h: parsing text into a double, rounding to int32,
 * formatting constants with fifteen significant digits, and integer and one-decimal texts with a
 * chosen separator. Each test walks fixed cases and streams the input into the failure message, so
 * a failing case names itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/common.h"

namespace kravelo {
namespace {

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseNumber, FollowsTheNumberSyntax) {
    const NumberCase cases[] = {
        {"1200", true, 1200},     {"1200 ", false, 0},   {"1,5", false, 0},
        {"1.5e3", true, 1500},    {" -1", true, -1},     {"\t+2.5", true, 2.5},
        {"1.", true, 1},          {".5", true, 0.5},     {".", false, 0},
        {"1e", false, 0},         {"1e+", false, 0},     {"-", false, 0},
        {"", false, 0},           {"2.5E-2", true, 0.025}, {"1e400", false, 0},
        {"1e-400", true, 0},      {"0x10", false, 0},    {"inf", false, 0},
        {"nan", false, 0},        {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // The sentinel -99 differs from every expected value, so each case proves ParseNumber
        // wrote v, including the 0 expected after a refusal.
        double v = -99;
        EXPECT_EQ(ParseNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v;
    // Leading blanks, accepted in the table above by default, are refused once allowBlanks is
    // false.
    EXPECT_FALSE(ParseNumber(" 1", v, /*allowBlanks=*/false));
}

TEST(Rounding, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundI32(0.5), 0);
    EXPECT_EQ(RoundI32(1.5), 2);
    EXPECT_EQ(RoundI32(2.5), 2);
    EXPECT_EQ(RoundI32(-0.5), 0);
    EXPECT_EQ(RoundI32(-1.5), -2);
    EXPECT_EQ(RoundI32(1.4917), 1);
    // Values beyond the int32 range clamp to its limits, and NaN gives 0 rather than an undefined
    // conversion.
    EXPECT_EQ(RoundI32(1e300), INT32_MAX);
    EXPECT_EQ(RoundI32(-1e300), INT32_MIN);
    EXPECT_EQ(RoundI32(NAN), 0);
    EXPECT_EQ(TruncI32(-2.7), -2);
}

TEST(FormatConstNumber, WritesFifteenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {1200, "1200"},        {0.65, "0.65"},       {-1, "-1"},
        {0.00001, "0.00001"},  {0.0000015, "1.5E-6"}, {2e20, "2E20"},
        {0, "0"},              {-0.0, "0"},           {8.74, "8.74"},
        {1.0 / 3, "0.333333333333333"}, {99999999999999.9, "99999999999999.9"},
        {1e15, "1E15"},        {123456789012345678.0, "1.23456789012346E17"},
        {0.1 + 0.2, "0.3"},    {-2.5e-6, "-2.5E-6"},  {1e14, "100000000000000"},
    };
    // The table shows the switch to exponent form with a capital E below 0.00001 and from 1E15,
    // and that negative zero prints as "0".
    for (const auto& [v, s] : cases) EXPECT_EQ(FormatConstNumber(v), s) << v;
}

TEST(NumberTexts, IntegerAndOneDecimal) {
    // IntText rounds ties to the even neighbour as RoundI32 does: 187.5 gives 188 but 186.5 gives
    // 186.
    EXPECT_EQ(IntText(187.5), "188");
    EXPECT_EQ(IntText(186.5), "186");
    EXPECT_EQ(IntText(-3.2), "-3");
    EXPECT_EQ(OneDecimalText(0, ','), "0,0");
    EXPECT_EQ(OneDecimalText(12.34, '.'), "12.3");
}

}  // namespace
}  // namespace kravelo
