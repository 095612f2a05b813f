// The fixed-point texts of the result files against the standard library's
// printf-exact formatting, over values where rounding is hard to get right.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formats/fixed_text.h"

namespace kravelo {
namespace {

// Checks FixedText, which writes a double in fixed-point form with a given number of decimals into
// a buffer of kMaxFixedText characters and returns where the text ends, against std::to_chars in
// fixed format with the same precision, whose rounding is exact. Check compares the two texts for
// zero, one and two decimals. The values come from a hand-picked list of ties, signed zeros,
// subnormals, extremes and infinities. More come from random multiples of 1/8 scaled down by
// powers of two, with their neighbours, and from random magnitudes and raw bit patterns.
std::string Expected(double v, int decimals) {
    // Fixed notation of -1.7e308 is 309 digits plus sign, point and two decimals, so 400
    // characters hold every finite double.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

std::string Actual(double v, int decimals) {
    char buf[kMaxFixedText];
    return std::string(buf, FixedText(buf, v, decimals));
}

void Check(double v) {
    // The assertion stops at the first mismatch and names the value and decimals, instead of
    // reporting every failure of a loop of several hundred thousand values.
    for (int decimals = 0; decimals <= 2; ++decimals)
        ASSERT_EQ(Actual(v, decimals), Expected(v, decimals)) << v << " with " << decimals;
}

TEST(FixedText, HandPickedValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {0.0,
                                        -0.0,
                                        0.5,
                                        1.5,
                                        2.5,
                                        -2.5,
                                        0.125,
                                        0.375,
                                        -0.125,
                                        0.25,
                                        0.75,
                                        0.05,
                                        0.15,
                                        0.35,
                                        0.045,
                                        0.0049,
                                        1e-3,
                                        9.99e-4,
                                        0.005,
                                        0.995,
                                        9.995,
                                        99.995,
                                        0.65499999999999992,
                                        12.345,
                                        7.5,
                                        1e11,
                                        999999999999.995,
                                        1e12,
                                        1e12 - 0.125,
                                        123456789012.5,
                                        4503599627370495.5,
                                        1e15,
                                        -1e15,
                                        1e300,
                                        -1.7e308,
                                        5e-324,
                                        -5e-324,
                                        2.2250738585072014e-308,
                                        inf,
                                        -inf};
    for (double v : values) Check(v);
    // 0.125 is exact, so at two decimals it is a true tie and goes to the even digit: 0.12.
    EXPECT_EQ(Actual(0.125, 2), "0.12");
    // -0.04 rounds to zero at one decimal but keeps its minus sign.
    EXPECT_EQ(Actual(-0.04, 1), "-0.0");
    EXPECT_EQ(Actual(2500.5, 0), "2500");
}

// Ties and their neighbours: multiples of 1/8 (exact ties at one and two
// decimals), then one unit in the last place either side.
TEST(FixedText, TiesAndNeighbours) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 200000; ++i) {
        // scale is 2^0 to 2^39; dividing k/8 (k below 2^50) by it stays exact, so for example k =
        // 20 with scale 1 gives the tie 2.5.
        const double scale = std::ldexp(1.0, static_cast<int>(rng() % 40));
        const double v = static_cast<double>(rng() % (1ull << 50)) / 8.0 / scale;
        // The value itself, then one unit in the last place below it and one above it.
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
            Check(w);
            Check(-w);
        }
    }
}

TEST(FixedText, RandomValuesOfEveryMagnitude) {
    std::mt19937_64 rng(6789);
    std::uniform_real_distribution<double> exponent(-12, 16), mantissa(1, 10);
    for (int i = 0; i < 300000; ++i) {
        // Magnitudes from 1e-12 to 1e17 include values that round to all zeros and values above
        // 2^53 that are whole numbers.
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        Check(v);
        Check(-v);
    }
    for (int i = 0; i < 300000; ++i) {  // any bit pattern
        double v;
        const uint64_t bits = rng();
        static_assert(sizeof v == sizeof bits);
        // memcpy turns a random 64-bit pattern into a double, which can be subnormal, huge or
        // infinite; NaN patterns are skipped.
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isnan(v)) Check(v);
    }
}

}  // namespace
}  // namespace kravelo
