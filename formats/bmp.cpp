// BMP decoding and encoding.
//
// A BMP file: the 14-byte file header ("BM", file size, two reserved words,
// offset of the pixel data), the info header (its first four bytes give its
// size), for 40 and 64-byte headers with bit fields three masks, the palette
// (3-byte entries after the 12-byte core header, 4-byte entries otherwise),
// then the pixel data: rows padded to whole 32-bit words, the bottom row
// first unless the height is negative, or an RLE stream.
//
// Every pixel is what Qt 6.4's BMP reader gives for the same file once
// converted to RGB32 and made opaque, including its odd corners:
// - the data start at the file header's offset only when that lies beyond the
//   palette or masks (an offset from 2^31 up counts as absent); otherwise
//   right after them;
// - a palette index beyond the palette is black, except that index 1 of a
//   1-bit picture with a one-colour palette is white;
// - 16 bits without bit fields are 5-5-5, each channel shifted up by three
//   with the low bits zero (31 gives 248);
// - a bit-field channel is (value & mask) >> (zero bits below the mask),
//   times 256 / ((mask >> those bits) + 1) in integers, so a 5-bit mask gives
//   at most 248, a 6-bit one 252, a 1-bit one 128, and a mask wider than
//   8 bits or with holes wider than 8 bits gives 0; a mask with all 32 bits
//   set is refused;
// - the 64-byte header is read as a 40-byte one whose palette or masks
//   follow all 64 bytes;
// - RLE: see DecodeRle.
//
// Qt reads 52 and 56-byte headers as 12-byte ones and so refuses ordinary
// files with them; here they are read as the 40-byte header followed by the
// masks (and, for 56, the alpha mask), as the 108-byte header holds them.
//
// Where Qt accepts a file whose pixels are not all in it and shows whatever
// its memory held (or, for 4 bits uncompressed, palette colour 0), the file
// is refused here:
// - uncompressed pixel data shorter than its rows (a header that claims more
//   rows than the file holds, a last row cut short, an offset beyond the end);
// - an RLE stream that leaves any pixel unset: one that ends (or runs out of
//   bytes) before the last row, a delta that skips pixels, an end of line or
//   end of picture before the row is full;
// - an RLE run whose colour bytes are cut off by the end of the file.
// Other differences: header sizes other than 12, 40, 52, 56, 64, 108 and 124
// are refused (Qt reads any other size as a 12-byte header), and the size
// limit is kBmpMaxImageBytes (Qt 6.4 stops at 128 MiB, Qt 6.5 and later at
// 256 MiB, counting 4 bytes a pixel like here).
#include "formats/bmp.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kravelo {

namespace {

constexpr uint64_t kFileHeaderSize = 14;
constexpr uint32_t kCompressionNone = 0, kCompressionRle8 = 1, kCompressionRle4 = 2,
                   kCompressionBitFields = 3;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kUnset = 0;  // a decoded pixel is always opaque

bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

// Little-endian fields; the caller has checked that they lie in the bytes.
uint32_t U8(std::string_view b, uint64_t at) {
    return static_cast<unsigned char>(b[at]);
}
uint32_t U16(std::string_view b, uint64_t at) {
    return U8(b, at) | U8(b, at + 1) << 8;
}
uint32_t U32(std::string_view b, uint64_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}
int64_t I16(std::string_view b, uint64_t at) {
    return static_cast<int16_t>(U16(b, at));
}
int64_t I32(std::string_view b, uint64_t at) {
    return static_cast<int32_t>(U32(b, at));
}

struct InfoHeader {
    uint32_t size = 0;
    int64_t width = 0, height = 0;  // a negative height: rows from the top
    uint32_t planes = 0, bits = 0, compression = kCompressionNone, colorsUsed = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha, for headers that hold them
};

bool KnownHeaderSize(uint32_t size) {
    constexpr std::array<uint32_t, 7> kSizes{12, 40, 52, 56, 64, 108, 124};
    return std::find(kSizes.begin(), kSizes.end(), size) != kSizes.end();
}

bool ReadInfoHeader(std::string_view b, InfoHeader& h, std::string* why) {
    h.size = U32(b, kFileHeaderSize);
    if (!KnownHeaderSize(h.size)) return Fail(why, "unsupported header size");
    if (b.size() - kFileHeaderSize < h.size) return Fail(why, "header cut short");
    const uint64_t at = kFileHeaderSize;
    if (h.size == 12) {
        h.width = I16(b, at + 4);
        h.height = I16(b, at + 6);
        h.planes = U16(b, at + 8);
        h.bits = U16(b, at + 10);
        return true;
    }
    h.width = I32(b, at + 4);
    h.height = I32(b, at + 8);
    h.planes = U16(b, at + 12);
    h.bits = U16(b, at + 14);
    h.compression = U32(b, at + 16);
    h.colorsUsed = U32(b, at + 32);
    if (h.size != 40 && h.size != 64) {
        for (int i = 0; i < 3; ++i) h.masks[i] = U32(b, at + 40 + 4 * i);
        if (h.size >= 56) h.masks[3] = U32(b, at + 52);
    }
    return true;
}

bool SupportedFormat(const InfoHeader& h) {
    const uint32_t n = h.bits, c = h.compression;
    if (n != 1 && n != 4 && n != 8 && n != 16 && n != 24 && n != 32) return false;
    return c == kCompressionNone || (n == 4 && c == kCompressionRle4) ||
           (n == 8 && c == kCompressionRle8) ||
           ((n == 16 || n == 32) && c == kCompressionBitFields);
}

// One colour channel of a 16, 24 or 32-bit pixel.
struct Channel {
    uint32_t mask = 0, shift = 0, scale = 0;
    uint32_t Of(uint32_t pixel) const { return (((pixel & mask) >> shift) * scale) & 0xFFu; }
};

bool BitFieldChannel(uint32_t mask, Channel& ch) {
    uint32_t shift = 0;
    while (shift < 31 && mask != 0 && ((mask >> shift) & 1u) == 0) ++shift;
    const uint64_t steps = uint64_t{mask >> shift} + 1;
    if (steps > std::numeric_limits<uint32_t>::max()) return false;  // all 32 bits set
    ch = Channel{mask, shift, static_cast<uint32_t>(256 / steps)};
    return true;
}

// Where the rows go: Qt fills its image from the last row in memory up and
// turns it upside down at the end when the height is negative.
struct Target {
    int64_t width = 0, height = 0;
    bool topDown = false;
    uint32_t* pixels = nullptr;
    uint32_t* MemoryRow(int64_t m) const {
        const int64_t row = topDown ? height - 1 - m : m;
        return pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    }
};

// Whether the channels are the plain bytes of a 24-bit or 32-bit pixel.
bool PlainBytes(const std::array<Channel, 3>& rgb) {
    return rgb[0].mask == 0xFF0000u && rgb[0].shift == 16 && rgb[0].scale == 1 &&
           rgb[1].mask == 0xFF00u && rgb[1].shift == 8 && rgb[1].scale == 1 &&
           rgb[2].mask == 0xFFu && rgb[2].shift == 0 && rgb[2].scale == 1;
}

void DecodeRows(std::string_view data, uint64_t stride, const InfoHeader& h, const Target& t,
                const std::array<uint32_t, 256>& lut, const std::array<Channel, 3>& rgb) {
    // The common pictures, blue, green and red bytes, without the channel arithmetic.
    if ((h.bits == 24 || h.bits == 32) && PlainBytes(rgb)) {
        const int64_t step = h.bits / 8;
        for (int64_t r = 0; r < t.height; ++r) {
            const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + r * stride;
            uint32_t* dst = t.MemoryRow(t.height - 1 - r);
            for (int64_t x = 0; x < t.width; ++x, p += step)
                dst[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
        return;
    }
    for (int64_t r = 0; r < t.height; ++r) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + r * stride;
        uint32_t* dst = t.MemoryRow(t.height - 1 - r);
        for (int64_t x = 0; x < t.width; ++x) {
            uint32_t v = 0;
            switch (h.bits) {
                case 1:
                    dst[x] = lut[(row[x / 8] >> (7 - x % 8)) & 1u];
                    continue;
                case 4:
                    dst[x] = lut[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xFu];
                    continue;
                case 8:
                    dst[x] = lut[row[x]];
                    continue;
                case 16:
                    v = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
                    break;
                case 24:
                    v = row[3 * x] | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
                    break;
                default:
                    v = row[4 * x] | uint32_t{row[4 * x + 1]} << 8 |
                        uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 3]} << 24;
            }
            dst[x] = 0xFF000000u | rgb[0].Of(v) << 16 | rgb[1].Of(v) << 8 | rgb[2].Of(v);
        }
    }
}

// Qt decodes RLE into an 8-bit image whose rows are the width rounded up to 4
// bytes, the picture's bottom row last in memory, through one write position
// that runs on from a row's end into the next row in memory (the row below in
// the picture) and beyond. Only the end of the bottom row limits a run or an
// absolute block; the bytes of a block cut there are then read as codes. A
// delta adds to the column and row and clamps each to the last one; an end of
// line goes to the start of the next row, ending the picture after the last.
// The column a delta adds to is the sum of the runs since the last end of
// line, even past the row's end.
class RleDecoder {
  public:
    RleDecoder(std::string_view stream, bool fourBits, const Target& t,
               const std::array<uint32_t, 256>& lut)
        : in_(stream),
          four_(fourBits),
          t_(t),
          lut_(lut),
          stride_((static_cast<uint64_t>(t.width) + 3) & ~uint64_t{3}),
          end_(static_cast<uint64_t>(t.height - 1) * stride_ + static_cast<uint64_t>(t.width)),
          pos_(static_cast<uint64_t>(t.height - 1) * stride_) {}

    // False when Qt refuses the stream (an 8-bit absolute block cut short).
    // Pixels the stream leaves unset, or whose colour lies beyond its end,
    // stay kUnset.
    bool Run() {
        int64_t x = 0, y = 0;
        const int64_t w = t_.width, h = t_.height;
        uint8_t code;
        while (y < h && Next(code)) {
            if (code != 0) {  // a run of `code` pixels of one or two colours
                const uint64_t n = Clamp(code);
                uint8_t colour;
                if (Next(colour))
                    for (uint64_t i = 0; i < n; ++i) Put(pos_ + i, RunIndex(colour, i));
                else
                    for (uint64_t i = 0; i < n; ++i) Put(pos_ + i, -1);
                x += static_cast<int64_t>(n);
                pos_ += n;
                continue;
            }
            uint8_t escape;
            if (!Next(escape) || escape == 1) break;  // end of picture
            if (escape == 0) {                        // end of line
                x = 0;
                if (++y < h) pos_ = static_cast<uint64_t>(h - y - 1) * stride_;
            } else if (escape == 2) {  // delta; cut off, nothing more is written
                uint8_t dx, dy;
                if (!Next(dx) || !Next(dy)) break;
                x = std::min<int64_t>(x + dx, w - 1);
                y = std::min<int64_t>(y + dy, h - 1);
                pos_ = static_cast<uint64_t>(h - y - 1) * stride_ + static_cast<uint64_t>(x);
            } else {  // an absolute block of `escape` pixels
                const uint64_t n = Clamp(escape);
                if (four_) {
                    for (uint64_t i = 0; i < n; i += 2) {
                        uint8_t pair;
                        const bool have = Next(pair);
                        Put(pos_ + i, have ? pair >> 4 : -1);
                        if (i + 1 < n) Put(pos_ + i + 1, have ? pair & 0xF : -1);
                    }
                    if ((n & 3) == 1 || (n & 3) == 2) Skip();  // blocks end on a 16-bit boundary
                } else {
                    if (in_.size() - at_ < n) return false;
                    for (uint64_t i = 0; i < n; ++i)
                        Put(pos_ + i, static_cast<uint8_t>(in_[at_ + i]));
                    at_ += n;
                    if (n & 1) Skip();
                }
                x += static_cast<int64_t>(n);
                pos_ += n;
            }
        }
        return true;
    }

  private:
    bool Next(uint8_t& v) {
        if (at_ >= in_.size()) return false;
        v = static_cast<uint8_t>(in_[at_++]);
        return true;
    }
    void Skip() { at_ = std::min<std::size_t>(at_ + 1, in_.size()); }
    uint64_t Clamp(uint64_t n) const { return std::min(n, end_ - pos_); }
    int RunIndex(uint8_t colour, uint64_t i) const {
        return four_ ? (i % 2 ? colour & 0xF : colour >> 4) : colour;
    }
    // Writes palette index `index` (-1: a colour beyond the stream's end) at
    // position `at` of Qt's image, if that is a pixel and not row padding.
    void Put(uint64_t at, int index) {
        const uint64_t col = at % stride_;
        if (col >= static_cast<uint64_t>(t_.width)) return;
        const auto m = static_cast<int64_t>(at / stride_);
        t_.MemoryRow(m)[col] = index < 0 ? kUnset : lut_[static_cast<std::size_t>(index)];
    }

    std::string_view in_;
    std::size_t at_ = 0;
    bool four_;
    Target t_;
    const std::array<uint32_t, 256>& lut_;
    uint64_t stride_, end_, pos_;
};

}  // namespace

bool DecodeBmp(std::string_view bytes, BmpImage& out, std::string* why) {
    out = BmpImage{};
    if (bytes.size() < kFileHeaderSize + 4) return Fail(why, "too short for a BMP file");
    if (bytes[0] != 'B' || bytes[1] != 'M') return Fail(why, "not a BMP file");
    const int64_t dataOffset = I32(bytes, 10);

    InfoHeader h;
    if (!ReadInfoHeader(bytes, h, why)) return false;
    if (h.planes != 1) return Fail(why, "more than one plane");
    if (!SupportedFormat(h)) return Fail(why, "unsupported depth or compression");
    if (h.width <= 0) return Fail(why, "zero or negative width");
    if (h.height == 0 || h.height == std::numeric_limits<int32_t>::min())
        return Fail(why, "zero or absurd height");
    const bool topDown = h.height < 0;
    const int64_t width = h.width, height = topDown ? -h.height : h.height;
    // Both at most 2^31, so the product stays far inside 64 bits.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > kBmpMaxImageBytes)
        return Fail(why, "picture too large");

    uint64_t pos = kFileHeaderSize + h.size;  // palette or masks
    std::array<uint32_t, 256> lut{};
    std::array<Channel, 3> rgb{};
    if (h.bits <= 8) {
        const uint64_t colours = h.colorsUsed != 0 ? h.colorsUsed : uint64_t{1} << h.bits;
        if (colours > 256) return Fail(why, "palette over 256 colours");
        const uint64_t entry = h.size == 12 ? 3 : 4;
        // Qt also wants at least one byte after the palette.
        if (bytes.size() - pos <= colours * entry) return Fail(why, "palette cut short");
        lut.fill(kBlack);
        if (h.bits == 1) lut[1] = kWhite;
        for (uint64_t i = 0; i < colours; ++i, pos += entry)
            lut[i] =
                0xFF000000u | U8(bytes, pos + 2) << 16 | U8(bytes, pos + 1) << 8 | U8(bytes, pos);
    } else if (h.compression == kCompressionBitFields) {
        if (h.size == 40 || h.size == 64) {
            if (bytes.size() - pos < 12) return Fail(why, "bit-field masks cut short");
            for (int i = 0; i < 3; ++i, pos += 4) h.masks[i] = U32(bytes, pos);
        }
        Channel alpha;
        if (!BitFieldChannel(h.masks[0], rgb[0]) || !BitFieldChannel(h.masks[1], rgb[1]) ||
            !BitFieldChannel(h.masks[2], rgb[2]) || !BitFieldChannel(h.masks[3], alpha))
            return Fail(why, "bit-field mask with all 32 bits set");
    } else if (h.bits == 16) {
        rgb = {Channel{0x7C00, 7, 1}, Channel{0x03E0, 2, 1}, Channel{0x001F, 0, 8}};
    } else {
        rgb = {Channel{0xFF0000, 16, 1}, Channel{0xFF00, 8, 1}, Channel{0xFF, 0, 1}};
    }
    if (dataOffset >= 0 && static_cast<uint64_t>(dataOffset) > pos)
        pos = static_cast<uint64_t>(dataOffset);
    const std::string_view data =
        pos < bytes.size() ? bytes.substr(static_cast<std::size_t>(pos)) : std::string_view{};

    const bool rle = h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
    const uint64_t stride = (static_cast<uint64_t>(width) * h.bits + 31) / 32 * 4;
    if (!rle && data.size() / stride < static_cast<uint64_t>(height))
        return Fail(why, "pixel data cut short");
    // Every RLE code sets at most 255 pixels and takes at least two bytes:
    // a stream too short to set them all is refused before the picture is
    // allocated, so a small file cannot claim a large picture.
    if (rle && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > 128 * data.size())
        return Fail(why, "RLE data leave pixels unset");

    BmpImage img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    img.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUnset);
    const Target target{width, height, topDown, img.pixels.data()};
    if (!rle) {
        DecodeRows(data, stride, h, target, lut, rgb);
    } else {
        RleDecoder rleDecoder(data, h.compression == kCompressionRle4, target, lut);
        if (!rleDecoder.Run()) return Fail(why, "RLE data cut short");
        if (std::find(img.pixels.begin(), img.pixels.end(), kUnset) != img.pixels.end())
            return Fail(why, "RLE data leave pixels unset");
    }
    out = std::move(img);
    return true;
}

// ------------------------------------------------------------ encoding

namespace {

void Put16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string BmpHeader(int w, int h, int bits, uint32_t rowBytes, uint32_t paletteEntries) {
    const uint32_t offset = 14 + 40 + 4 * paletteEntries;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(h);
    std::string s;
    s += "BM";
    Put32(s, offset + imageBytes);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    Put32(s, static_cast<uint32_t>(h));  // bottom-up rows
    Put16(s, 1);
    Put16(s, static_cast<uint16_t>(bits));
    Put32(s, 0);  // no compression
    Put32(s, imageBytes);
    Put32(s, 2835);  // 72 dpi
    Put32(s, 2835);
    Put32(s, paletteEntries);
    Put32(s, 0);
    return s;
}

// The pixels an encoder writes: none for a picture without any, black for
// those missing from its buffer.
struct EncodedPixels {
    const Picture& p;
    int Width() const { return p.Empty() ? 0 : p.Width; }
    int Height() const { return p.Empty() ? 0 : p.Height; }
    uint32_t At(int x, int y) const {
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width) +
                              static_cast<std::size_t>(x);
        return i < p.Pixels.size() ? p.Pixels[i] : kBlack;
    }
};

uint32_t Red(uint32_t c) {
    return (c >> 16) & 0xFFu;
}
uint32_t Green(uint32_t c) {
    return (c >> 8) & 0xFFu;
}
uint32_t Blue(uint32_t c) {
    return c & 0xFFu;
}

int NearestStandardColour(uint32_t c) {
    int best = 0;
    long bestD = -1;
    for (int i = 0; i < 16; ++i) {
        const uint32_t k = kBmpStandardColours[static_cast<std::size_t>(i)];
        const long dr = static_cast<long>(Red(c)) - static_cast<long>(Red(k)),
                   dg = static_cast<long>(Green(c)) - static_cast<long>(Green(k)),
                   db = static_cast<long>(Blue(c)) - static_cast<long>(Blue(k));
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) best = i, bestD = d;
    }
    return best;
}

}  // namespace

std::string EncodeBmp24(const Picture& p) {
    const EncodedPixels px{p};
    const int w = px.Width(), h = px.Height();
    const uint32_t rowBytes = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::string s = BmpHeader(w, h, 24, rowBytes, 0);
    for (int y = h - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px.At(x, y);
            row[3 * x] = static_cast<char>(Blue(c));
            row[3 * x + 1] = static_cast<char>(Green(c));
            row[3 * x + 2] = static_cast<char>(Red(c));
        }
        s += row;
    }
    return s;
}

std::string EncodeBmp4(const Picture& p) {
    const EncodedPixels px{p};
    const int w = px.Width(), h = px.Height();
    const uint32_t rowBytes = ((static_cast<uint32_t>(w) + 1) / 2 + 3) & ~3u;
    std::string s = BmpHeader(w, h, 4, rowBytes, 16);
    for (uint32_t c : kBmpStandardColours) {
        s.push_back(static_cast<char>(Blue(c)));
        s.push_back(static_cast<char>(Green(c)));
        s.push_back(static_cast<char>(Red(c)));
        s.push_back('\0');
    }
    for (int y = h - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            const int idx = NearestStandardColour(px.At(x, y));
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? idx << 4 : idx));
        }
        s += row;
    }
    return s;
}

}  // namespace kravelo
