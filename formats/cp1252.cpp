/*
 * Converts between byte strings and UTF-8: Windows-1252 and code page 437 to UTF-8, UTF-8 back to
 * Windows-1252, and a display form for messages. The helpers in the anonymous namespace encode one
 * character, escape one byte, and measure one UTF-8 sequence. DisplayBytes checks the whole input
 * once to choose between reading it as UTF-8 and reading it as Windows-1252, so a single bad
 * sequence anywhere switches every byte to the code-page reading.
 */
#include "formats/cp1252.h"

#include <cstdint>

namespace kravelo {

namespace {

// Writes at most three bytes, so only characters below U+10000 fit; every value Cp1252Char and
// kCp437High give is below that. For example, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// NUL, tab, newline and carriage return get short escapes. Every other byte becomes "\x" and two
// upper-case hex digits, so 0x81 gives "\x81".
void AppendEscape(std::string& out, unsigned char b) {
    switch (b) {
        case 0:
            out += "\\0";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default: {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
}

bool IsControl(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// The length of the valid UTF-8 sequence at s[i] (1 to 4), or 0.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return 1;
    std::size_t n = 0;
    char32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A lead byte that promises more bytes than remain, such as a lone E2 at the end, counts as
    // invalid.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF, and the
    // UTF-16 surrogate range.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Code page 437's characters for the bytes 0x80 to 0xFF.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

std::string DisplayBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    const bool utf8 = ValidUtf8(bytes);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Control bytes, 0x7F included, are escaped before either reading is tried, so they never
        // reach the output raw, even inside valid UTF-8.
        if (IsControl(b)) {
            AppendEscape(out, b);
            ++i;
        } else if (utf8) {
            // n is never 0 here, because ValidUtf8 accepted the whole string and i always lands on
            // the start of a sequence.
            const std::size_t n = Utf8SequenceAt(bytes, i);
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            const char32_t c = Cp1252Char(b);
            if (b >= 0x80 && c < 0xA0)
                AppendEscape(out, b);  // undefined in Windows-1252
            else
                AppendUtf8(out, c);
            ++i;
        }
    }
    return out;
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    // Bytes below 0x80, control bytes included, map to themselves. The rest index the table at b -
    // 0x80, so 0x80 gives U+00C7.
    for (unsigned char b : bytes) AppendUtf8(out, b < 0x80 ? b : kCp437High[b - 0x80]);
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, Cp1252Char(b));
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte's high bits. Continuation bytes (10xxxxxx) and F8 to
        // FF give 0, which the validity check below treats as invalid.
        int length = b < 0x80           ? 1
                     : (b >> 5) == 0x6  ? 2
                     : (b >> 4) == 0xE  ? 3
                     : (b >> 3) == 0x1E ? 4
                                        : 0;
        char32_t c = length == 1   ? b
                     : length == 2 ? (b & 0x1F)
                     : length == 3 ? (b & 0x0F)
                                   : (b & 0x07);
        // Only the structure is checked. A bad lead byte, a cut-off sequence or a byte that is not
        // a continuation gives one '?' and advances a single byte, so the following bytes are
        // tried again as starts.
        bool valid = length > 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char d = static_cast<unsigned char>(utf8[i + k]);
            if ((d & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (d & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        i += length;
        char byte = '?';
        // Code points below 0x80 and from 0xA0 to 0xFF are the same byte in Windows-1252. Any
        // other code point is searched for among 0x80 to 0x9F, so U+20AC finds 0x80 and U+0081
        // finds 0x81 through its control-character mapping. A code point with no match stays '?'.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            for (unsigned v = 0x80; v < 0xA0; ++v)
                if (Cp1252Char(static_cast<unsigned char>(v)) == c) byte = static_cast<char>(v);
        }
        out += byte;
    }
    return out;
}

}  // namespace kravelo
