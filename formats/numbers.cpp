/*
 * Rounding, parsing and formatting of numbers. ParseNumber checks the syntax itself, then takes an
 * exact shortcut for short decimals, or else uses from_chars, with strtod for underflow.
 * FormatConstNumber builds its text from the digits and exponent that %.14e prints.
 */
#include "formats/numbers.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kravelo {

double RoundEven(double x) {
    // nearbyint follows the current rounding mode, which gives ties to even under the default
    // mode.
    return std::nearbyint(x);
}

int64_t RoundI64(double x) {
    if (std::isnan(x)) return 0;
    double r = std::nearbyint(x);
    // 2^63 - 1 is no double, and the literal rounds to 2^63, so any r at or above it saturates
    // before the cast could overflow.
    if (r >= 9223372036854775807.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(r);
}

static bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool ParseNumber(std::string_view t, double& value, bool allowBlanks) {
    value = 0;
    std::size_t i = 0, n = t.size();
    if (allowBlanks)
        while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    std::size_t start = i;
    std::size_t digits = 0, fractionDigits = 0;
    // Beyond 19 digits the integer may wrap; the test digits <= 19 keeps such a value out of the
    // shortcut.
    uint64_t mantissa = 0;  // the digits as an integer, while there are at most 19
    while (i < n && IsDigit(t[i])) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(t[i] - '0');
        ++i, ++digits;
    }
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i])) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(t[i] - '0');
            ++i, ++digits, ++fractionDigits;
        }
    }
    if (digits == 0) return false;
    bool exponent = false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t ed = 0;
        while (i < n && IsDigit(t[i])) ++i, ++ed;
        if (ed == 0) return false;
    }
    if (i != n) return false;
    // Most numbers in the files are short decimals: the digits as an integer
    // of at most 53 bits and a power of ten up to 1e22 are both exact
    // doubles, so their quotient, rounded once, is the correctly rounded value
    // that the full conversion gives.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Example: "12.5" gives mantissa 125 and fractionDigits 1, so the result is 125 / 10. A text
    // with an exponent goes to from_chars.
    if (!exponent && digits <= 19 && mantissa <= (uint64_t{1} << 53) && fractionDigits <= 22) {
        const double v = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
        value = neg ? -v : v;
        return true;
    }
    double v = 0;
    // Parsing starts after the sign, because from_chars does not accept a '+'; the sign is applied
    // afterwards.
    auto [p, ec] = std::from_chars(t.data() + start, t.data() + n, v);
    if (ec == std::errc::result_out_of_range) {
        // Either too large (not a number) or too small (the nearest value).
        std::string copy(t.substr(start));
        // strtod needs a terminated string, hence the copy. It gives infinity on overflow, which
        // is refused, and a tiny value or zero on underflow.
        v = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(v)) return false;
    } else if (ec != std::errc() || p != t.data() + n) {
        return false;
    }
    value = neg ? -v : v;
    return true;
}

double NumberOrZero(std::string_view text, bool allowBlanks) {
    double v;
    return ParseNumber(text, v, allowBlanks) ? v : 0.0;
}

bool ParseInteger(std::string_view t, int64_t& value) {
    value = 0;
    std::size_t i = 0, n = t.size();
    while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i == n) return false;
    uint64_t v = 0;
    // from_chars into an unsigned value refuses a second sign and any text that follows, and
    // reports more than 64 bits as out of range.
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + n, v);
    if (ec != std::errc() || p != t.data() + n) return false;
    if (neg) {
        if (v > 9223372036854775808ull) return false;
        // The magnitude 2^63 has no positive int64_t, so INT64_MIN is set directly instead of
        // negating.
        value = v == 9223372036854775808ull ? INT64_MIN : -static_cast<int64_t>(v);
    } else {
        if (v > 9223372036854775807ull) return false;
        value = static_cast<int64_t>(v);
    }
    return true;
}

std::string FormatConstNumber(double v) {
    if (v == 0 || !std::isfinite(v)) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // [-]d.dddddddddddddde[+-]xx
    std::string s(buf);
    bool neg = s[0] == '-';
    std::size_t p = neg ? 1 : 0;
    std::string digits;
    digits += s[p];
    std::size_t epos = s.find('e');
    for (std::size_t i = p + 2; i < epos; ++i) digits += s[i];
    int e = std::atoi(s.c_str() + epos + 1);
    // The largest doubles (from about 1.797693134862315E308 on) round to
    // 1.79769313486232E308, which lies beyond every double and would read
    // back as no number: they are written rounded down instead.
    if (e == 308 && digits == "179769313486232") digits = "179769313486231";
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = neg ? "-" : "";
    // Example: 0.000125 has e = -4 and becomes "0.", three zeros, then "125"; 1.5e-6 has e = -6
    // and is written "1.5E-6".
    if (e >= -5 && e <= 14) {
        if (e >= 0) {
            std::string ip = digits.substr(0, std::min<std::size_t>(digits.size(), e + 1));
            while (ip.size() < static_cast<std::size_t>(e + 1)) ip += '0';
            std::string fp =
                digits.size() > static_cast<std::size_t>(e + 1) ? digits.substr(e + 1) : "";
            out += ip;
            if (!fp.empty()) out += "." + fp;
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-e - 1), '0');
            out += digits;
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(e);
    }
    return out;
}

std::string IntText(double v) {
    return std::to_string(RoundI64(v));
}

std::string OneDecimalText(double v, char sep) {
    char buf[400];
    // 400 bytes hold even the largest double in %.1f, about 309 integer digits.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    std::string s(buf);
    if (sep != '.') {
        auto dot = s.rfind('.');
        if (dot != std::string::npos) s[dot] = sep;
    }
    return s;
}

}  // namespace kravelo
