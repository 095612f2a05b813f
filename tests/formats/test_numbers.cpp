#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/numbers.h"

namespace kravelo {
namespace {

struct NumberCase {
    const char* text;
    bool ok;
    double value;
};

TEST(ParseNumber, FollowsTheNumberSyntax) {
    const NumberCase cases[] = {
        {"1200", true, 1200},
        {"1200 ", false, 0},
        {"1,5", false, 0},
        {"1.5e3", true, 1500},
        {" -1", true, -1},
        {"\t+2.5", true, 2.5},
        {"1.", true, 1},
        {".5", true, 0.5},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"2.5E-2", true, 0.025},
        {"1e400", false, 0},
        {"1e-400", true, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"--1", false, 0},
        // Sign with only a fraction, a point with nothing after it before the
        // exponent, an exponent with its own '+', blanks and tabs mixed in
        // front; a tab after the number is something that follows it.
        {"+.5", true, 0.5},
        {"5.e3", true, 5000},
        {"1e+5", true, 100000},
        {" \t1", true, 1},
        {"1\t", false, 0},
        {"1 ", false, 0},
        {"+", false, 0},
        {".e5", false, 0},
        {"1.2.3", false, 0},
    };
    for (const auto& c : cases) {
        double v = -99;
        EXPECT_EQ(ParseNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v;
    EXPECT_FALSE(ParseNumber(" 1", v, /*allowBlanks=*/false));
}

// Short decimals are read by a shortcut: every text, short or long, still
// reads as the correctly rounded value, bit for bit what strtod gives.
TEST(ParseNumber, ReadsTheCorrectlyRoundedValue) {
    std::mt19937_64 rng(20241102);
    auto digits = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    std::vector<std::string> texts = {
        "9007199254740992",
        "9007199254740993",
        "900719925474099.3",
        "0.1",
        "0.3",
        "2.675",
        "1234567890123456789",
        "12345678901234567890",
        "0.0000000000000000000001",
        "0.000000000000000001",
        "-0",
        "-0.000",
        "4.35",
        "1e22",
        "123456789012345.678",
    };
    for (int i = 0; i < 300000; ++i) {
        std::string t = rng() % 4 == 0 ? "-" : "";
        const int before = static_cast<int>(rng() % 12), after = static_cast<int>(rng() % 24);
        t += digits(before);
        if (after > 0 || before == 0) t += "." + digits(std::max(after, 1));
        if (rng() % 10 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 40) - 20);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        double v = -99;
        ASSERT_TRUE(ParseNumber(t, v, false)) << t;
        const double expected = std::strtod(t.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << t << " " << v << " " << expected;
    }
}

TEST(Rounding, TiesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundI32(0.5), 0);
    EXPECT_EQ(RoundI32(1.5), 2);
    EXPECT_EQ(RoundI32(2.5), 2);
    EXPECT_EQ(RoundI32(-0.5), 0);
    EXPECT_EQ(RoundI32(-1.5), -2);
    EXPECT_EQ(RoundI32(1.4917), 1);
    EXPECT_EQ(RoundI32(1e300), INT32_MAX);
    EXPECT_EQ(RoundI32(-1e300), INT32_MIN);
    EXPECT_EQ(RoundI32(NAN), 0);
    EXPECT_EQ(TruncI32(-2.7), -2);
}

TEST(FormatConstNumber, WritesFifteenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {1200, "1200"},
        {0.65, "0.65"},
        {-1, "-1"},
        {0.00001, "0.00001"},
        {0.0000015, "1.5E-6"},
        {2e20, "2E20"},
        {0, "0"},
        {-0.0, "0"},
        {8.74, "8.74"},
        {1.0 / 3, "0.333333333333333"},
        {99999999999999.9, "99999999999999.9"},
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.1 + 0.2, "0.3"},
        {-2.5e-6, "-2.5E-6"},
        {1e14, "100000000000000"},
        // Rounding to 15 digits carries into the next decade, and the exponent
        // of the rounded value decides the notation: 9.99999999999999949e14
        // has sixteen nines, so it rounds to 1.00000000000000 x 10^15 (E form);
        // 99999.999999999985 rounds to 1 x 10^5 (plain); 9.9999999999999957e-6
        // rounds to 1 x 10^-5, which is still plain.
        {9.99999999999999949e14, "1E15"},
        {-9.99999999999999949e14, "-1E15"},
        {99999.999999999985, "100000"},
        {-99999.999999999985, "-100000"},
        {9.9999999999999957e-6, "0.00001"},
        {9.9999999999998992e-6, "9.9999999999999E-6"},
        // Sixteen significant digits lose the last one, rounded: ...45.59 -> ...46.
        {123456789012345.59, "123456789012346"},
        {-1.0 / 3, "-0.333333333333333"},
        {-0.0000015, "-1.5E-6"},
        {-1200.5, "-1200.5"},
        // The extremes of a double keep a three-digit exponent without a sign
        // or leading zeros.
        {5e-324, "4.94065645841247E-324"},
        // Rounded to nearest, the largest doubles would give 1.79769313486232E308,
        // which is no double: they are rounded down, so that they read back.
        {1.7976931348623157e308, "1.79769313486231E308"},
        {-1.7976931348623157e308, "-1.79769313486231E308"},
        {1.7976931348623155e308, "1.79769313486231E308"},
        {1.79769313486231e308, "1.79769313486231E308"},
        {1.7976931348623e308, "1.7976931348623E308"},
    };
    for (const auto& [v, s] : cases) {
        EXPECT_EQ(FormatConstNumber(v), s) << v;
        double back = 0;
        EXPECT_TRUE(ParseNumber(s, back, false)) << s << " reads back as no number";
    }
}

// Every written number reads back as the value rounded to 15 significant
// digits (which printf's "%.14e" gives independently), and is plain exactly
// when that rounded value's decimal exponent lies from -5 to 14.
TEST(FormatConstNumber, ReadsBackAsTheValueRoundedToFifteenDigits) {
    std::mt19937_64 rng(1504);
    std::uniform_real_distribution<double> exponent(-12, 20);
    for (int i = 0; i < 20000; ++i) {
        double v = std::pow(10.0, exponent(rng)) * ((rng() & 1) ? -1 : 1);
        if (i % 4 == 1) v = std::nextafter(std::round(v), v);  // just beside an integer
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.14e", v);
        const double rounded = std::strtod(buf, nullptr);
        const int e = std::atoi(std::strchr(buf, 'e') + 1);
        const std::string text = FormatConstNumber(v);
        double back = 0;
        ASSERT_TRUE(ParseNumber(text, back, false)) << text;
        EXPECT_EQ(back, rounded) << buf << " " << text;
        const bool plain = text.find('E') == std::string::npos;
        EXPECT_EQ(plain, e >= -5 && e <= 14) << buf << " " << text;
        EXPECT_LE(text.size(), 22u) << text;
    }
}

TEST(NumberTexts, IntegerAndOneDecimal) {
    EXPECT_EQ(IntText(187.5), "188");
    EXPECT_EQ(IntText(186.5), "186");
    EXPECT_EQ(IntText(-3.2), "-3");
    EXPECT_EQ(OneDecimalText(0, ','), "0,0");
    EXPECT_EQ(OneDecimalText(12.34, '.'), "12.3");
}

}  // namespace
}  // namespace kravelo
