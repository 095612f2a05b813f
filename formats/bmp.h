// BMP pictures decoded from the bytes of a whole file, and the program's own
// pictures encoded as BMP files, with the standard library only.
//
// Read: the 12-byte core header and the 40, 52, 56, 64 (its first 40 bytes
// as usual), 108 and 124-byte info headers; 1, 4, 8, 16, 24 and 32 bits a
// pixel; no compression, RLE8, RLE4 and bit fields (16 and 32 bits); rows
// from the bottom up or, with a negative height, from the top down; palettes
// shorter than the depth allows. The pixels are those Qt 6.4's BMP reader
// gives for the same file, converted to RGB with the alpha channel left out
// (its quirks included: see bmp.cpp). A file whose pixels are not all in it
// is refused, where Qt would fill the gaps from uninitialised memory.
//
// Written: 24 bits a pixel, or 4 bits a pixel with the 16 standard colours;
// the 40-byte info header, no compression, rows from the bottom up, 72 dpi.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/picture.h"

namespace kravelo {

struct BmpImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xFFRRGGBB, rows from the top, width * height
};

// The largest picture decoded: 128 MiB at 4 bytes a pixel (32 Mi pixels),
// whatever the depth in the file: Qt 6.4's limit, counted as Qt counts it.
inline constexpr uint64_t kBmpMaxImageBytes = uint64_t{128} << 20;
// No file that DecodeBmp accepts needs to be larger than this: the pixel
// data of the largest picture plus headers, palette and some slack.
inline constexpr uint64_t kBmpMaxFileBytes = kBmpMaxImageBytes + (uint64_t{1} << 20);

// Decodes a whole BMP file held in memory. Returns false (out left empty, and
// a short reason in *why) for anything that is not a complete, readable BMP:
// bad magic, unsupported header, depth or compression, zero or absurd
// dimensions, a picture over kBmpMaxImageBytes, a palette, bit-field masks or
// pixel data cut short, or an RLE stream that leaves pixels unset.
bool DecodeBmp(std::string_view bytes, BmpImage& out, std::string* why = nullptr);

// The 16 standard colours of a 4-bit picture in palette order, 0xFFRRGGBB.
inline constexpr std::array<uint32_t, 16> kBmpStandardColours = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};

// The whole BMP file of a picture, 24 bits a pixel: the pixels' red, green
// and blue, the alpha left out. Pixels missing from a picture's buffer are
// written black; a picture without pixels gives a 0 x 0 file.
std::string EncodeBmp24(const Picture& p);

// The same with 4 bits a pixel: every pixel is written as the nearest of
// kBmpStandardColours (the smallest squared distance in red, green and blue;
// the first of them on a tie).
std::string EncodeBmp4(const Picture& p);

}  // namespace kravelo
