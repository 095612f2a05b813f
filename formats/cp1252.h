// Windows-1252, the character set of every text the canvas shows.
//
// Bytes that come from files (DriveMode and the other mode letters, Myname,
// CarFolder) are Windows-1252 and reach the canvas unchanged. The program's
// own texts are written as UTF-8 in the source and turned into Windows-1252
// once, at compile time, by Cp1252Literal. So every text handed to
// Canvas::Text is Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kravelo {

// The character a Windows-1252 byte stands for. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control
// characters of the same number.
constexpr char32_t Cp1252Char(unsigned char b) {
    constexpr char16_t k80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return (b >= 0x80 && b < 0xA0) ? k80[b - 0x80] : b;
}

// Windows-1252 bytes as UTF-8 (for texts the window shows outside the
// canvas, such as its title).
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 as Windows-1252 bytes (the program's own texts where they are kept
// as bytes, and what the user types into a box). A character the code page
// lacks, or a byte that is not UTF-8, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// Lines of the program's own texts, written in UTF-8, as Windows-1252 bytes.
template <std::size_t N>
std::vector<std::string> Cp1252Lines(const char* const (&lines)[N]) {
    std::vector<std::string> out;
    out.reserve(N);
    for (const char* l : lines) out.push_back(Utf8ToCp1252(l));
    return out;
}

// A UTF-8 literal of the program's own texts as Windows-1252 bytes. Only
// characters up to U+00FF may occur; anything else does not compile.
template <std::size_t N>
struct Cp1252Literal {
    char bytes[N]{};
    std::size_t size = 0;
    consteval Cp1252Literal(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                bytes[size++] = static_cast<char>(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 2 < N) {
                unsigned char d = static_cast<unsigned char>(utf8[++i]);
                if ((d & 0xC0) != 0x80) throw "not UTF-8";
                unsigned char b = static_cast<unsigned char>(((c & 0x03) << 6) | (d & 0x3F));
                if (b < 0xA0) throw "character outside Windows-1252";
                bytes[size++] = static_cast<char>(b);
            } else {
                throw "character outside Windows-1252";
            }
        }
    }
    std::string str() const { return std::string(bytes, size); }
};

}  // namespace kravelo

namespace kravelo {

// Bytes from a file or a setting (a file name, a token) as UTF-8 text for a
// message: a name that is valid UTF-8 (as the system's own folder names are)
// is taken as it is, any other as Windows-1252. Control bytes and the five
// bytes Windows-1252 leaves undefined are written as escapes ("\0", "\t",
// "\n", "\r", "\xNN"), so that the whole text shows whatever it holds.
std::string DisplayBytes(std::string_view bytes);

// A line in code page 437 (the two-argument lookup's lines of "ERROR.TAB")
// as UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace kravelo
