// Small helpers that every part of the program shares: rounding, the number
// syntax of all text files and panels, the 250-character texts and the number
// formats of the constants file and the dashboard.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kravelo {

constexpr std::size_t kMaxText = 250;

// A text cut to at most 250 characters (every text assignment goes through it).
inline std::string Cut250(std::string_view s) {
    return std::string(s.substr(0, s.size() < kMaxText ? s.size() : kMaxText));
}

// Nearest integer, ties to the even neighbour, as a double (no overflow).
double RoundEven(double x);
// Nearest integer, ties to even, saturated to the 32-bit range (NaN gives 0).
inline int32_t RoundI32(double x) {
    if (std::isnan(x)) return 0;
    double r = std::nearbyint(x);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}
// Nearest integer, ties to even, saturated to the 64-bit range (NaN gives 0).
int64_t RoundI64(double x);
// Drop the fraction, saturated to the 32-bit range (NaN gives 0).
inline int32_t TruncI32(double x) {
    if (std::isnan(x)) return 0;
    double r = std::trunc(x);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// The number syntax: optional blanks or tabs (only when allowBlanks), optional
// sign, digits with an optional point and fraction (at least one digit), an
// optional exponent E/e with optional sign and at least one digit; nothing may
// follow. Returns false (and value 0) for a text that does not match, and also
// for a number too large for a double.
bool ParseNumber(std::string_view text, double& value, bool allowBlanks = true);
// Value of ParseNumber, or 0 when the text is not a number.
double NumberOrZero(std::string_view text, bool allowBlanks = true);

// Decimal integer with optional blanks/tabs in front and an optional sign;
// nothing may follow. Values beyond 64 bits are not numbers.
bool ParseInteger(std::string_view text, int64_t& value);

// The constants file number format: 15 significant digits, '.' as decimal
// point, plain notation for decimal exponents -5 to 14, otherwise mantissa,
// 'E' and exponent ("1.5E-6", "2E20"). Zero is "0".
std::string FormatConstNumber(double v);

// Dashboard number texts: the value rounded (ties to even) as a plain decimal
// number, and fixed point with one decimal and the given decimal separator.
std::string IntText(double v);
std::string OneDecimalText(double v, char decimalSeparator);

// ASCII upper-casing of one character (a to z only).
inline char UpCase(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

}  // namespace kravelo
