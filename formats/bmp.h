// BMP pictures decoded from the bytes of a whole file, with the standard
// library only.
//
// Read: the 12-byte core header and the 40, 52, 56, 64 (its first 40 bytes
// as usual), 108 and 124-byte info headers; 1, 4, 8, 16, 24 and 32 bits a
// pixel; no compression, RLE8, RLE4 and bit fields (16 and 32 bits); rows
// from the bottom up or, with a negative height, from the top down; palettes
// shorter than the depth allows. The pixels are those Qt 6.4's BMP reader
// gives for the same file, converted to RGB with the alpha channel left out
// (its quirks included: see bmp.cpp). A file whose pixels are not all in it
// is refused, where Qt would fill the gaps from uninitialised memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace kravelo
