// Fixed-point number text for the result files: the digits printf("%.*f")
// gives, without its cost.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kravelo {

// The longest text: a double in fixed notation with two decimals (309
// integer digits, sign, point, decimals).
constexpr int kMaxFixedText = 316;

// Writes `value` in fixed notation with `decimals` digits after the point,
// rounded exactly as printf("%.*f") rounds (the exact binary value, ties to
// even; a '-' for every negative value, -0 included). `out` has room for
// kMaxFixedText characters. Returns the end of the text.
inline char* FixedText(char* out, double value, int decimals) {
    static constexpr double kScale[3] = {1.0, 10.0, 100.0};
    const double a = std::fabs(value);
    // Common values: the rounded integer of a x 10^decimals is worked out
    // exactly from the rounded product and its rounding error. The build
    // keeps every operation as written (no contraction), which this needs.
    if (decimals >= 0 && decimals <= 2 && a < 1e12) {
        uint64_t n = 0;
        if (a >= 1e-3) {  // below that the text is all zeros
            const double scale = kScale[decimals];
            const double p = a * scale;
            // The rounding error of the product, exactly (Dekker's product:
            // a split into halves of 26 bits, scale has fewer than 8).
            const double c = 134217729.0 * a;
            const double high = c - (c - a);
            const double low = a - high;
            const double error = (high * scale - p) + low * scale;  // a x scale = p + error
            const auto whole = static_cast<uint64_t>(static_cast<int64_t>(p));  // p < 2^47
            const double fraction = p - static_cast<double>(whole);             // exact
            bool up;
            if (fraction < 0.25) {
                up = false;
            } else if (fraction > 0.75) {
                up = true;
            } else {
                const double t = fraction - 0.5;  // exact here
                up = t > -error || (t == -error && (whole & 1) != 0);
            }
            n = whole + (up ? 1 : 0);
        }
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count <= decimals) digits[count++] = '0';
        if (std::signbit(value)) *out++ = '-';
        for (int i = count - 1; i >= 0; --i) {
            if (i == decimals - 1) *out++ = '.';
            *out++ = digits[i];
        }
        return out;
    }
    auto [end, ec] =
        std::to_chars(out, out + kMaxFixedText, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? end : out;
}

}  // namespace kravelo
