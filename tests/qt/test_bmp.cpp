// The BMP decoder against Qt's BMP reader: on files written here for every
// depth, header, compression and corner case, on random and damaged files and
// on the sample pictures, both accept or refuse the same files and give the
// same pixels, except for the incomplete files that Qt fills from whatever
// memory held and the decoder refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "formats/bmp.h"
#include "formats/errors.h"
#include "persist/picture_store.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::SourceDir;
using test::TempDir;

// ------------------------------------------------------------ writing BMPs

void Put16(std::string& s, uint32_t v) {
    // Writes the low 16 bits of `v`, low byte first, so 0x1234 becomes the bytes 0x34 0x12; any
    // higher bits are dropped.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Two 16-bit halves, low half first, so 0x11223344 becomes 44 33 22 11, the byte order of every
// BMP field.
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Values of the info header's compression field; 0, plain rows, is the field's default below, and
// 6 appears only among the refused files.
constexpr uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3;

// A BMP file as its fields; Bytes() writes it.
struct Bmp {
    // Selects the layout in Bytes(): 12 writes 16-bit sizes, every other value the longer layout,
    // padded with zeros or cut to exactly this many bytes.
    uint32_t header = 40;  // 12, 40, 52, 56, 64, 108 or 124
    int32_t width = 1, height = 1;
    uint32_t planes = 1, bits = 24, compression = 0;
    std::vector<uint32_t> palette;    // 0xRRGGBB
    // Lets a case write a colours-used count that disagrees with the palette actually stored.
    int64_t colorsUsed = -1;          // -1: the palette's size
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    std::string gap;                  // bytes between the palette and the data
    // Written as a 32-bit field, so values from 2^31 up land in the file unchanged.
    int64_t dataOffset = -1;          // -1: right after the gap
    std::string data;                 // rows or RLE stream

    // Builds the info header first, then the bit-field masks that follow a 40- or 64-byte header,
    // then the palette and the gap, and only then the 14-byte file header. The data offset and
    // file size need the finished length of all of these.
    std::string Bytes() const {
        std::string info;
        Put32(info, header);
        // The 12-byte layout holds sizes in 16 bits, so a negative height keeps only its low 16
        // bits, e.g. -3 becomes 0xFFFD.
        if (header == 12) {
            Put16(info, static_cast<uint32_t>(width));
            Put16(info, static_cast<uint32_t>(height));
            Put16(info, planes);
            Put16(info, bits);
        } else {
            Put32(info, static_cast<uint32_t>(width));
            Put32(info, static_cast<uint32_t>(height));
            Put16(info, planes);
            Put16(info, bits);
            Put32(info, compression);
            // The image-size field always states the bytes actually stored, even when a case cuts
            // or pads them.
            Put32(info, static_cast<uint32_t>(data.size()));
            Put32(info, 2835);
            Put32(info, 2835);
            // Colours-used defaults to the palette's length, e.g. 16 for a full 4-bit palette.
            Put32(info, static_cast<uint32_t>(colorsUsed >= 0 ? colorsUsed : palette.size()));
            Put32(info, 0);
            // Headers of 52, 56, 108 and 124 bytes carry the masks inside themselves: 40 + 12 =
            // 52, plus alpha = 56, plus 4 + 48 = 108, plus 16 = 124. Any other size, such as 16,
            // still gets them here and loses them to the resize below.
            if (header != 40 && header != 64) {
                for (int i = 0; i < 3; ++i) Put32(info, masks[i]);
                if (header >= 56) Put32(info, masks[3]);
                if (header >= 108) {
                    Put32(info, 0x73524742);  // sRGB
                    info += std::string(48, '\0');
                }
                if (header == 124) {
                    Put32(info, 4);
                    info += std::string(12, '\0');
                }
            }
            // A no-op for the sizes built above except 64 (padded from 40) and sizes such as 16,
            // which are cut short, keeping only size, width, height, planes and depth.
            info.resize(header, '\0');
        }
        // With a 40- or 64-byte header the three masks sit between header and palette; they count
        // in info.size(), so the default offset lands after them.
        if ((header == 40 || header == 64) && compression == kBitFields)
            for (int i = 0; i < 3; ++i) Put32(info, masks[i]);
        // Each entry is stored blue, green, red, so 0x102030 becomes 30 20 10, followed by a zero
        // byte except in the 12-byte layout's three-byte entries.
        for (uint32_t c : palette) {
            info += static_cast<char>(c & 0xFF);
            info += static_cast<char>((c >> 8) & 0xFF);
            info += static_cast<char>((c >> 16) & 0xFF);
            if (header != 12) info += '\0';
        }
        info += gap;
        // 14 is the file header's length, so with a 40-byte header and 16 colours the data start
        // at 14 + 40 + 64 = 118.
        const uint64_t offset =
            dataOffset >= 0 ? static_cast<uint64_t>(dataOffset) : 14 + info.size();
        std::string file = "BM";
        // Truncated to 32 bits, like the offset; the tested files stay far below that.
        Put32(file, static_cast<uint32_t>(14 + info.size() + data.size()));
        Put32(file, 0);
        Put32(file, static_cast<uint32_t>(offset));
        return file + info + data;
    }
};

// Bytes per row, rounded up to a multiple of four: width 5 at 24 bits gives (120 + 31) / 32 * 4 =
// 16, one byte of padding.
uint64_t Stride(int64_t width, uint32_t bits) {
    return (width * bits + 31) / 32 * 4;
}

std::string RandomBytes(std::size_t n, std::mt19937& rng) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::vector<uint32_t> RandomPalette(std::size_t n, std::mt19937& rng) {
    std::vector<uint32_t> p(n);
    for (uint32_t& c : p) c = rng() & 0xFFFFFF;
    return p;
}

// Every row of uncompressed data, padding bytes included, at random.
void FillRows(Bmp& b, std::mt19937& rng) {
    // Widened before negating so a top-down height's magnitude is computed in 64 bits.
    const int64_t rows = b.height < 0 ? -int64_t{b.height} : b.height;
    b.data = RandomBytes(Stride(b.width, b.bits) * rows, rng);
}

// An RLE stream, code by code.
struct Rle {
    std::string s;
    // Set for RLE4: block indices are then packed two to a byte, high nibble first.
    bool four = false;
    Rle& Byte(int v) {
        s += static_cast<char>(v);
        return *this;
    }
    // Count, then colour byte; in RLE4 the byte's two nibbles are the two indices a run
    // alternates.
    Rle& Run(int n, int colour) { return Byte(n).Byte(colour); }
    // The three escapes after a zero byte: 0 is end of line, 1 end of picture, 2 a delta followed
    // by its two offsets.
    Rle& EndOfLine() { return Byte(0).Byte(0); }
    Rle& End() { return Byte(0).Byte(1); }
    Rle& Delta(int dx, int dy) { return Byte(0).Byte(2).Byte(dx).Byte(dy); }
    // An absolute block of palette indices, padded to 16 bits unless `pad` is false.
    Rle& Block(const std::vector<int>& v, bool pad = true) {
        Byte(0).Byte(static_cast<int>(v.size()));
        std::size_t bytes = 0;
        if (four) {
            for (std::size_t i = 0; i < v.size(); i += 2, ++bytes)
                Byte(v[i] << 4 | (i + 1 < v.size() ? v[i + 1] : 0));
        } else {
            for (int x : v) Byte(x);
            bytes = v.size();
        }
        if (pad && bytes % 2) Byte(0);
        return *this;
    }
};

// The palette's seed comes from the size alone, so a given size always gets the same colours and
// the cases are repeatable.
Bmp RleBmp(bool four, int width, int height, const Rle& stream, std::size_t colours = 16) {
    std::mt19937 rng(static_cast<uint32_t>(width * 131 + height));
    Bmp b;
    b.bits = four ? 4 : 8;
    b.compression = four ? kRle4 : kRle8;
    b.width = width;
    b.height = height;
    b.palette = RandomPalette(colours, rng);
    b.data = stream.s;
    return b;
}

// ------------------------------------------------------------ decoding both ways

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::string why;
};

// Width and height are copied even on failure, so a refusing decoder's leftover size is what the
// Decoded holds.
Decoded Ours(const std::string& bytes) {
    Decoded d;
    BmpImage img;
    d.ok = DecodeBmp(bytes, img, &d.why);
    d.width = img.width;
    d.height = img.height;
    d.pixels = std::move(img.pixels);
    return d;
}

// Qt reads the file as the program did before: QImageReader on the file,
// converted to RGB32, made opaque.
Decoded Qt(const std::string& path) {
    // Stays not ok when the file cannot be opened or Qt yields a null image, so both count as Qt
    // refusing.
    Decoded d;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return d;
    QImageReader reader(&file, "bmp");
    QImage img = reader.read();
    if (img.isNull()) return d;
    img = img.convertToFormat(QImage::Format_RGB32);
    d.ok = true;
    d.width = img.width();
    d.height = img.height();
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        // The alpha byte is forced to 0xFF on Qt's side so transparency differences never count as
        // a pixel difference.
        for (int x = 0; x < img.width(); ++x) d.pixels.push_back(0xFF000000u | row[x]);
    }
    return d;
}

::testing::AssertionResult SamePicture(const Decoded& ours, const Decoded& qt) {
    // Acceptance is compared first; two refusals are a match whatever their reasons, and pixels
    // are compared only after the sizes agree, so both vectors have width × height entries.
    if (ours.ok != qt.ok)
        return ::testing::AssertionFailure()
               << "decoder " << (ours.ok ? "accepts" : "refuses (" + ours.why + ")") << ", Qt "
               << (qt.ok ? "accepts" : "refuses");
    if (!ours.ok) return ::testing::AssertionSuccess();
    if (ours.width != qt.width || ours.height != qt.height)
        return ::testing::AssertionFailure() << "size " << ours.width << "x" << ours.height
                                             << ", Qt " << qt.width << "x" << qt.height;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i)
        if (ours.pixels[i] != qt.pixels[i])
            return ::testing::AssertionFailure()
                   << "pixel (" << i % ours.width << ", " << i / ours.width << ") is " << std::hex
                   << ours.pixels[i] << ", Qt " << qt.pixels[i];
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------ files both read alike

struct AgreeCase {
    std::string name;
    std::string bytes;
    bool accepted;  // by both
};

// Makes gtest print only a case's name, not its raw bytes.
void PrintTo(const AgreeCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<AgreeCase> AgreeCases() {
    std::vector<AgreeCase> cases;
    std::mt19937 rng(20240611);
    // Cases are accepted by both readers unless stated; each name also becomes the test's name, so
    // it holds only letters and digits.
    auto add = [&](std::string name, const Bmp& b, bool accepted = true) {
        cases.push_back({std::move(name), b.Bytes(), accepted});
    };

    // Every depth in every header, widths that need every amount of padding,
    // rows from the bottom and from the top.
    const std::array<std::pair<int, int>, 8> sizes{
        {{1, 1}, {2, -3}, {3, 2}, {5, -2}, {7, 3}, {9, 2}, {17, -3}, {33, 2}}};
    // 6 depths × 5 headers × 8 sizes gives 240 files; the widths 1 to 33 leave every amount of row
    // padding from 0 to 3 bytes at some depth.
    for (uint32_t bits : {1u, 4u, 8u, 16u, 24u, 32u})
        for (uint32_t header : {12u, 40u, 64u, 108u, 124u})
            for (auto [w, h] : sizes) {
                Bmp b;
                b.header = header;
                b.bits = bits;
                b.width = w;
                b.height = h;
                // Only depths up to 8 get a palette, always full: 2, 16 or 256 colours.
                if (bits <= 8) b.palette = RandomPalette(std::size_t{1} << bits, rng);
                FillRows(b, rng);
                add("Depth" + std::to_string(bits) + "Header" + std::to_string(header) + "Width" +
                        std::to_string(w) + (h < 0 ? "TopDown" : ""),
                    b);
            }

    // Palettes shorter than the depth allows: an index beyond is black, but
    // index 1 of a 1-bit picture is white; palettes longer than it.
    for (auto [bits, colours] : {std::pair{1u, 1u}, {4u, 5u}, {8u, 20u}, {4u, 40u}, {8u, 256u}}) {
        Bmp b;
        b.bits = bits;
        b.width = 13;
        b.height = 4;
        b.palette = RandomPalette(colours, rng);
        FillRows(b, rng);
        add("Depth" + std::to_string(bits) + "Palette" + std::to_string(colours), b);
    }
    // Qt swaps the two colours of a 1-bit picture when the first is darker.
    for (bool darkFirst : {true, false}) {
        Bmp b;
        b.bits = 1;
        b.width = 11;
        b.height = 3;
        // The first list puts the darker colour at index 0, the second the lighter.
        b.palette = darkFirst ? std::vector<uint32_t>{0x102030, 0xF0E0D0}
                              : std::vector<uint32_t>{0xF0E0D0, 0x102030};
        FillRows(b, rng);
        add(darkFirst ? "OneBitDarkColourFirst" : "OneBitLightColourFirst", b);
    }

    // 16 bits: every value, plain 5-5-5 and in bit fields.
    auto everyValue = [&](std::string name, uint32_t compression, std::array<uint32_t, 4> masks,
                          uint32_t header) {
        Bmp b;
        b.header = header;
        b.bits = 16;
        b.compression = compression;
        b.masks = masks;
        b.width = 256;
        b.height = 256;
        // All 65536 values once: 256 pixels of 2 bytes make a 512-byte row, already a multiple of
        // four, so the 256 rows are the values in order with no padding.
        for (uint32_t v = 0; v < 65536; ++v) Put16(b.data, v);
        add(std::move(name), b);
    };
    everyValue("Rgb555EveryValue", 0, {}, 40);
    // Masks written into the header while the compression field says plain rows.
    everyValue("Header108RgbIgnoresItsMasks", 0, {0xF800, 0x07E0, 0x001F, 0}, 108);
    everyValue("BitFields565EveryValue", kBitFields, {0xF800, 0x07E0, 0x001F, 0}, 40);
    everyValue("BitFields555EveryValue", kBitFields, {0x7C00, 0x03E0, 0x001F, 0}, 40);
    everyValue("BitFields565InHeader124", kBitFields, {0xF800, 0x07E0, 0x001F, 0}, 124);

    // Masks of odd widths and places, with holes, empty, beyond 16 bits,
    // wider than 8 bits (which Qt turns to 0), with and without alpha.
    const std::vector<std::array<uint32_t, 4>> masks16{
        {0x000F, 0x00F0, 0x0F00, 0},      {0x0001, 0x0002, 0x0004, 0},
        {0xE000, 0x1C00, 0x03FF, 0},      {0, 0, 0, 0},
        {0x0F0F, 0xF0F0, 0, 0},           {0xF0000, 0x0F00, 0x000F, 0},
        {0x8000, 0x4000, 0x3FFF, 0},      {0x0005, 0x000A, 0x0030, 0},
        {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x0F00, 0x00F0, 0x000F, 0xF000}};
    const std::vector<std::array<uint32_t, 4>> masks32{
        {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
        {0xFF000000, 0x00FF0000, 0x0000FF00, 0},
        {0x80000000, 0x00000001, 0x7FFFFFFE, 0},
        {0x00FF00FF, 0x0000FF00, 0, 0},
        {0x00000007, 0x00000038, 0x000001C0, 0},
        {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        {0x000000FF, 0x0000FF00, 0x00FF0000, 0x0F000000}};
    // Counts across both depths and headers, giving 34 distinct names.
    int n = 0;
    for (uint32_t bits : {16u, 32u})
        for (const auto& m : bits == 16 ? masks16 : masks32)
            for (uint32_t header : {40u, 108u}) {
                Bmp b;
                b.header = header;
                b.bits = bits;
                b.compression = kBitFields;
                b.masks = m;
                b.width = 7;
                b.height = 3;
                FillRows(b, rng);
                add("OddMasks" + std::to_string(bits) + "Bit" + std::to_string(n++), b);
            }

    // Where the data start: the offset counts only beyond the palette.
    for (auto [name, offset, gap] : {std::tuple{"OffsetZero", int64_t{0}, 0},
                                     {"OffsetInsideThePalette", int64_t{60}, 0},
                                     {"OffsetPastAGap", int64_t{14 + 40 + 64 + 7}, 7},
                                     {"OffsetBelowAGap", int64_t{14 + 40 + 64 + 2}, 7},
                                     {"OffsetFromTwoToThe31", int64_t{0x80000000}, 5}}) {
        // At 4 bits a 6-pixel row is (24 + 31) / 32 * 4 = 4 bytes; without a gap the data would
        // start at 14 + 40 + 64 = 118, so 60 lies inside the palette and 120 inside the 7-byte
        // gap.
        Bmp b;
        b.bits = 4;
        b.width = 6;
        b.height = 3;
        b.palette = RandomPalette(16, rng);
        b.gap = RandomBytes(static_cast<std::size_t>(gap), rng);
        b.dataOffset = offset;
        FillRows(b, rng);
        add(name, b);
    }

    // RLE: rows of runs and blocks, codes Qt treats in its own way.
    for (bool four : {false, true}) {
        // Prefix that keeps the names of the two passes apart.
        const std::string d = four ? "Rle4" : "Rle8";
        Rle r;
        r.four = four;
        // Every row sums to the picture's width of 8: 3 + 3 + 2, 4 + 4, 5 + 3, and one block of 8.
        r.Run(3, 0x9A).Block({1, 2, 3}).Run(2, 0x0C).EndOfLine();
        r.Block({4, 5, 6, 7}).Run(4, 0x3B).EndOfLine();
        r.Block({7, 8, 9, 10, 11}).Run(3, 0x5D).EndOfLine();
        r.Block({12, 13, 14, 15, 1, 2, 3, 4}).End();
        add(d + "RowsOfRunsAndBlocks", RleBmp(four, 8, 4, r));

        Rle wrap;  // a run past a row's end goes on into the row below it
        wrap.four = four;
        wrap.Run(5, 1).EndOfLine().Run(10, 0x23).EndOfLine().Run(5, 0x45).End();
        add(d + "RunPastTheRowEndFillsTheRowBelow", RleBmp(four, 5, 3, wrap));

        Rle clamp;  // the bottom row's end stops a run; the rest is lost
        clamp.four = four;
        clamp.Run(9, 0x56).EndOfLine().Run(4, 0x67).End();
        add(d + "BottomRowEndStopsARun", RleBmp(four, 4, 2, clamp));

        Rle cut;  // a block cut at the bottom row's end: its remaining bytes are codes
        cut.four = four;
        // The block claims more indices than the 4-pixel row holds: in RLE8 the leftover bytes 2
        // and 7 read as a run of two in colour 7, in RLE4 the bytes 0x01 0x55 as a run of one.
        if (four)
            cut.Byte(0).Byte(8).Byte(0x12).Byte(0x34).Byte(0x01).Byte(0x55).Byte(0).Byte(0);
        else
            cut.Byte(0).Byte(6).Byte(1).Byte(2).Byte(3).Byte(4).Byte(2).Byte(7).Byte(0).Byte(0);
        cut.Run(4, 0x89).End();
        add(d + "BottomRowEndCutsABlockIntoCodes", RleBmp(four, 4, 2, cut));

        Rle back;  // a delta past the row's end comes back to its last pixel
        back.four = four;
        // The row is already full when the delta comes, so the run of one after it lands on the
        // last column, 3.
        back.Run(4, 0x11).Delta(0, 0).Run(1, 0x77).EndOfLine().Run(4, 0x22).End();
        add(d + "DeltaClampsToTheLastColumn", RleBmp(four, 4, 2, back));

        Rle gapFilled;  // pixels a delta skips, set by the next row's overflow
        gapFilled.four = four;
        // The delta leaves columns 1 and 2 of the first row unset, and the run of 7 in a
        // 4-pixel-wide picture overflows by 3.
        gapFilled.Run(1, 0x33).Delta(2, 0).Run(1, 0x44).EndOfLine().Run(7, 0x56).End();
        add(d + "DeltaGapFilledFromTheRowAbove", RleBmp(four, 4, 2, gapFilled));

        Rle down;  // a delta down past the last row stays in the last row
        down.four = four;
        // A delta of 9 rows in a 2-row picture.
        down.Run(3, 0x12).EndOfLine().Run(1, 0x34).Delta(0, 9).Run(2, 0x56).End();
        add(d + "DeltaDownClampsToTheTopRow", RleBmp(four, 3, 2, down));

        Rle noEnd;  // the stream simply ends after the last pixel
        noEnd.four = four;
        // Two 2-pixel rows, every pixel set, with neither end-of-line nor end-of-picture after the
        // last.
        noEnd.Run(2, 0x9A).EndOfLine().Run(2, 0xBC);
        add(d + "EndsAfterTheLastPixel", RleBmp(four, 2, 2, noEnd));
        // The same stream reused with one trailing zero byte, an escape whose code never comes.
        noEnd.Byte(0);
        add(d + "EndsWithALoneEscape", RleBmp(four, 2, 2, noEnd));

        Rle noPad;  // an odd block without its padding byte at the very end
        noPad.four = four;
        noPad.Run(3, 0x12).EndOfLine().Block({1, 2, 3}, false);
        add(d + "LastBlockWithoutPadding", RleBmp(four, 3, 2, noPad));

        Rle after;  // what follows the last row is not read
        after.four = four;
        // Both rows are complete; the trailing delta lacks its second offset and must not matter.
        after.Run(2, 0x34).EndOfLine().Run(2, 0x56).EndOfLine().Byte(0).Byte(2).Byte(7);
        add(d + "CodesAfterTheLastRow", RleBmp(four, 2, 2, after));

        Rle topDown;
        topDown.four = four;
        topDown.Run(3, 0x12).EndOfLine().Block({3, 4, 5}).EndOfLine().Run(3, 0x67).End();
        add(d + "TopDown", RleBmp(four, 3, -3, topDown));

        Rle beyond;  // indices beyond a palette of three colours are black
        beyond.four = four;
        // With three colours, the RLE8 run uses index 15 and the block indices 9 and 14, all
        // beyond; the RLE4 run alternates 0 and 15.
        beyond.Run(4, 0x0F).EndOfLine().Block({2, 9, 0, 14}).End();
        add(d + "IndexBeyondThePalette", RleBmp(four, 4, 2, beyond, 3));

        Rle tall;
        tall.four = four;
        // Multiplying by 17 repeats y % 16 in both nibbles (y = 3 gives 0x33), so each row's run
        // uses the same index in either mode.
        for (int y = 0; y < 40; ++y) tall.Run(1, y % 16 * 17).EndOfLine();
        add(d + "OneColumnManyRows", RleBmp(four, 1, 40, tall));
    }
    // Files both refuse.
    {
        // A valid 2 × 2 24-bit file that each refused variant below copies and changes in one
        // field.
        Bmp b;
        b.width = 2;
        b.height = 2;
        FillRows(b, rng);
        std::string bad = b.Bytes();
        // The first byte is overwritten after writing, so the file no longer begins with "BM".
        bad[0] = 'M';
        cases.push_back({"NoMagic", bad, false});
        Bmp p = b;
        p.planes = 2;
        add("TwoPlanes", p, false);
        Bmp d2 = b;
        d2.bits = 2;
        d2.palette = RandomPalette(4, rng);
        add("Depth2", d2, false);
        Bmp c = b;
        c.compression = kBitFields;
        add("BitFieldsAt24Bits", c, false);
        Bmp r = b;
        r.bits = 4;
        r.compression = kRle8;
        r.palette = RandomPalette(16, rng);
        add("Rle8At4Bits", r, false);
        Bmp a = b;
        a.bits = 32;
        // A compression value of 6 at 32 bits.
        a.compression = 6;
        add("AlphaBitFields", a, false);
        Bmp big = b;
        big.bits = 8;
        big.palette = RandomPalette(257, rng);
        add("PaletteOver256", big, false);
        Bmp ones = b;
        ones.bits = 32;
        ones.compression = kBitFields;
        // A red mask of all 32 bits; the second case keeps that structure under a 108-byte header
        // but moves the all-ones mask to alpha.
        ones.masks = {0xFFFFFFFF, 0xFF00, 0xFF, 0};
        add("MaskOfAllOnes", ones, false);
        ones.header = 108;
        ones.masks = {0xFF0000, 0xFF00, 0xFF, 0xFFFFFFFF};
        add("AlphaMaskOfAllOnes", ones, false);
        Bmp noData = b;
        noData.bits = 8;
        noData.palette = RandomPalette(4, rng);
        // The header and palette are written, but no pixel bytes follow.
        noData.data.clear();
        add("NothingAfterThePalette", noData, false);
        Rle cut;
        // A block announcing 3 indices with only one present.
        cut.Run(2, 1).EndOfLine().Byte(0).Byte(3).Byte(1);
        add("Rle8BlockCutOff", RleBmp(false, 2, 2, cut), false);
    }
    return cases;
}

class BmpAgreesWithQt : public ::testing::TestWithParam<AgreeCase> {};

// The expected acceptance is checked against the decoder alone; SamePicture then requires Qt to
// accept or refuse alike and, on acceptance, to give the same size and pixels.
TEST_P(BmpAgreesWithQt, OnAcceptanceAndEveryPixel) {
    const AgreeCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("x.bmp", c.bytes);
    const Decoded ours = Ours(c.bytes);
    EXPECT_EQ(ours.ok, c.accepted) << ours.why;
    EXPECT_TRUE(SamePicture(ours, Qt(path)));
}

INSTANTIATE_TEST_SUITE_P(Files, BmpAgreesWithQt, ::testing::ValuesIn(AgreeCases()),
                         [](const auto& info) { return info.param.name; });

// Extensions are matched case-sensitively: upper case in the sample folder, lower case in the
// drawing-test data.
TEST(BmpAgreesWithQt, OnTheSamplePictures) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(SourceDir() / "sample"))
        if (e.path().extension() == ".BMP") files.push_back(e.path());
    for (const auto& e : fs::directory_iterator(SourceDir() / "tests" / "data" / "draw"))
        if (e.path().extension() == ".bmp") files.push_back(e.path());
    // Added by hand because the directory iteration does not enter subfolders.
    files.push_back(SourceDir() / "sample" / "Smabil16" / "Vgrad.BMP");
    // At least eight files, so a moved folder cannot leave the loop with nothing to check.
    ASSERT_GE(files.size(), 8u);
    for (const fs::path& f : files) {
        const Decoded ours = Ours(test::ReadFileBytes(f.string()));
        EXPECT_TRUE(ours.ok) << f << ": " << ours.why;
        EXPECT_TRUE(SamePicture(ours, Qt(f.string()))) << f;
    }
}

// Random files, many of them damaged: whatever the decoder accepts, Qt reads
// to the same pixels; whatever Qt refuses, the decoder refuses; where only Qt
// accepts, the file is one whose pixels are not all in it (or whose header
// Qt misreads).
Bmp RandomBmp(std::mt19937& rng) {
    // A value from 0 to n - 1; n must be positive.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    static constexpr uint32_t kBits[] = {1, 4, 8, 16, 24, 32};
    static constexpr uint32_t kHeaders[] = {12, 40, 64, 108, 124};
    Bmp b;
    b.bits = kBits[pick(6)];
    b.header = kHeaders[pick(5)];
    b.width = 1 + pick(12);
    // One height in four is negative, a top-down picture.
    b.height = (1 + pick(8)) * (pick(4) == 0 ? -1 : 1);
    if (b.bits <= 8) {
        const std::size_t full = std::size_t{1} << b.bits;
        // The 12-byte header always gets a full palette; the others, half the time, get 1 to
        // `full` colours.
        b.palette =
            RandomPalette(b.header == 12 || pick(2) ? full : 1 + pick(static_cast<int>(full)), rng);
    }
    if ((b.bits == 16 || b.bits == 32) && b.header != 12 && pick(2)) {
        b.compression = kBitFields;
        for (uint32_t& m : b.masks) {
            const int width = pick(12), shift = pick(b.bits == 16 ? 16 : 32);
            // Each mask is a run of 0 to 11 ones at a random place, so it may be empty or reach
            // past the depth; one in four is random bits.
            m = pick(4) == 0 ? static_cast<uint32_t>(rng()) : ((1u << width) - 1) << shift;
        }
    }
    // RLE only at 4 and 8 bits with a header that has a compression field.
    const bool rle = (b.bits == 4 || b.bits == 8) && b.header != 12 && pick(2);
    if (!rle) {
        FillRows(b, rng);
    } else {
        b.compression = b.bits == 4 ? kRle4 : kRle8;
        Rle r;
        r.four = b.bits == 4;
        const int rows = std::abs(b.height);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < b.width;) {
                // Up to the rest of the row, but one time in six up to 4 more, so runs and blocks
                // can overflow into the next row.
                const int n = 1 + pick(b.width - x + (pick(6) == 0 ? 4 : 0));
                if (pick(2)) {
                    r.Run(n, static_cast<int>(rng() & 0xFF));
                } else if (n >= 3) {
                    std::vector<int> v(static_cast<std::size_t>(n));
                    for (int& i : v) i = pick(r.four ? 16 : 256);
                    // One block in eight leaves out its padding byte.
                    r.Block(v, pick(8) != 0);
                } else {
                    r.Run(n, static_cast<int>(rng() & 0xFF));
                }
                x += n;
                // One step in ten adds a delta of 0 to 2 columns and 0 or 1 row.
                if (pick(10) == 0) r.Delta(pick(3), pick(2));
            }
            // One row in twelve lacks its end-of-line, and half the streams lack the
            // end-of-picture code.
            if (pick(12) != 0) r.EndOfLine();
        }
        if (pick(2)) r.End();
        b.data = r.s;
    }
    // Three of eight files get a damaged start: a small offset inside the headers, a gap of up to
    // 8 bytes, or an offset from 2^31; the rest are left alone.
    switch (pick(8)) {
        case 0:
            b.dataOffset = pick(200);
            break;
        case 1:
            b.gap = RandomBytes(static_cast<std::size_t>(pick(9)), rng);
            break;
        case 2:
            b.dataOffset = 0x80000000 + pick(100);
            break;
        default:
            break;
    }
    return b;
}

TEST(BmpAgreesWithQt, OnRandomAndDamagedFiles) {
    std::mt19937 rng(7);
    TempDir dir;
    int bothAccept = 0, onlyQtAccepts = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = RandomBmp(rng).Bytes();
        // A quarter of the files are cut to a random length from 0 up to their full size, a
        // quarter get one byte replaced, and half stay whole.
        switch (rng() % 4) {
            case 0:
                bytes.resize(rng() % (bytes.size() + 1));
                break;
            case 1:
                // The file from Bytes() is never empty, so the modulo has a nonzero divisor.
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
                break;
            default:
                break;
        }
        // Bytes 14 and 15 are the low half of the header-size field.
        if (bytes.size() >= 18 && (bytes[14] == 52 || bytes[14] == 56) && bytes[15] == 0)
            continue;  // read by the decoder, misread by Qt: see Header52And56
        // A new file each time: rewriting one file makes the file system flush it.
        const std::string path = dir.write(std::to_string(i) + ".bmp", bytes);
        const Decoded ours = Ours(bytes), qt = Qt(path);
        // Whenever the decoder accepts or Qt refuses, the two must agree fully; the assertion
        // stops at the first file that differs.
        if (ours.ok || !qt.ok) {
            ASSERT_TRUE(SamePicture(ours, qt)) << "file " << i;
            bothAccept += ours.ok;
        } else {
            ++onlyQtAccepts;
            // When only Qt accepts, the decoder's refusal must be one of these four reasons, those
            // of incomplete data or a header it does not take.
            EXPECT_TRUE(ours.why == "pixel data cut short" ||
                        ours.why == "RLE data leave pixels unset" ||
                        ours.why == "header cut short" || ours.why == "unsupported header size")
                << "file " << i << ": " << ours.why;
        }
    }
    // The files test something: many are read, many are incomplete.
    EXPECT_GT(bothAccept, 1000);
    // Both counts must be large, so the random mix covers both kinds of file.
    EXPECT_GT(onlyQtAccepts, 100);
}

// Headers of 52 and 56 bytes hold the masks as the 108-byte one does. Qt
// reads them as 12-byte headers (and so refuses them); the decoder gives the
// pixels Qt gives for the same picture with a 108-byte header.
TEST(BmpAgreesWithQt, Header52And56ReadLikeHeader108) {
    std::mt19937 rng(52);
    TempDir dir;
    for (auto [bits, compression] :
         {std::pair{16u, kBitFields}, {32u, kBitFields}, {24u, 0u}, {8u, 0u}, {16u, 0u}}) {
        Bmp b;
        b.bits = bits;
        b.compression = compression;
        // One set of masks with an alpha part; the three cases with compression 0 carry them in
        // the header but do not use them.
        b.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
        b.width = 5;
        b.height = -3;
        if (bits == 8) b.palette = RandomPalette(256, rng);
        FillRows(b, rng);
        // The same fields and pixels under a 108-byte header give the reference picture from Qt.
        b.header = 108;
        const Decoded reference = Qt(dir.write("108.bmp", b.Bytes()));
        ASSERT_TRUE(reference.ok);
        for (uint32_t header : {52u, 56u}) {
            b.header = header;
            const std::string path = dir.write("short.bmp", b.Bytes());
            // The decoder on the 52- and 56-byte file must equal Qt's reading of the 108-byte one,
            // while Qt refuses the short header itself.
            EXPECT_TRUE(SamePicture(Ours(b.Bytes()), reference)) << bits << " bits, " << header;
            EXPECT_FALSE(Qt(path).ok);
        }
    }
}

// ------------------------------------------------------------ refused files

struct RefuseCase {
    std::string name;
    std::string bytes;
    bool qtAccepts;  // filling the missing pixels from memory
};

void PrintTo(const RefuseCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<RefuseCase> RefuseCases() {
    std::vector<RefuseCase> cases;
    std::mt19937 rng(11);
    auto add = [&](std::string name, const Bmp& b, bool qtAccepts) {
        cases.push_back({std::move(name), b.Bytes(), qtAccepts});
    };
    // Rows of 420 pixels at 24 bits take 1260 bytes, so 30 rows are 37800 bytes against the 12.6
    // million the header implies.
    Bmp map;  // a map picture that claims 10000 rows and holds 30
    map.width = 420;
    map.height = 10000;
    map.data = RandomBytes(Stride(420, 24) * 30, rng);
    add("HeaderClaims10000RowsWith30Present", map, true);

    Bmp cut;
    cut.bits = 8;
    cut.width = 5;
    cut.height = 4;
    cut.palette = RandomPalette(256, rng);
    FillRows(cut, rng);
    // A 5-pixel 8-bit row takes 8 bytes, 3 of them padding, so removing 2 bytes costs the last
    // stored row only padding; the decoder is still expected to refuse.
    cut.data.resize(cut.data.size() - 2);
    add("LastRowCutShort", cut, true);

    // Copies the 8-bit case, keeps 16 palette entries and refills at 4 bits, then keeps one 4-byte
    // row of the four.
    Bmp four = cut;  // Qt fills the missing rows with colour 0
    four.bits = 4;
    four.palette.resize(16);
    FillRows(four, rng);
    four.data.resize(Stride(5, 4));
    add("FourBitRowsMissing", four, true);

    Bmp one = cut;
    one.bits = 1;
    one.palette.resize(2);
    one.height = -4;
    FillRows(one, rng);
    // A 5-pixel 1-bit row takes 4 bytes; 3 of the 4 top-down rows remain.
    one.data.resize(Stride(5, 1) * 3);
    add("OneBitTopDownRowMissing", one, true);

    Bmp far = cut;
    FillRows(far, rng);
    // The offset points far past the file's end.
    far.dataOffset = 100000;
    add("DataOffsetBeyondTheEnd", far, true);

    Bmp palette = cut;
    palette.data.clear();
    std::string bytes = palette.Bytes();
    // The header survives but only 100 of the 256 four-byte palette entries.
    bytes.resize(14 + 40 + 4 * 100);
    cases.push_back({"PaletteCutOff", bytes, false});

    Rle early;
    // Three rows declared, two given, no end code.
    early.Run(3, 1).EndOfLine().Run(3, 2).EndOfLine();
    add("RleEndsBeforeTheLastRow", RleBmp(false, 3, 3, early), true);
    Rle endEarly;
    endEarly.Run(3, 1).EndOfLine().Run(2, 2).End();
    add("RleEndOfPictureBeforeTheRowIsFull", RleBmp(false, 3, 2, endEarly), true);
    Rle eolEarly;
    eolEarly.Run(3, 1).EndOfLine().Run(1, 2).EndOfLine().Run(3, 3).End();
    add("RleEndOfLineBeforeTheRowIsFull", RleBmp(false, 3, 3, eolEarly), true);
    Rle skip;
    // The delta skips column 1 of the first row, which no later code sets.
    skip.Run(1, 1).Delta(1, 0).Run(1, 2).EndOfLine().Run(3, 3).End();
    add("RleDeltaSkipsAPixel", RleBmp(false, 3, 2, skip), true);
    Rle noColour;
    // A run count with its colour byte missing.
    noColour.Run(3, 1).EndOfLine().Byte(3);
    add("Rle8RunColourCutOff", RleBmp(false, 3, 2, noColour), true);
    Rle noColour4;
    noColour4.four = true;
    noColour4.Run(3, 0x12).EndOfLine().Byte(3);
    add("Rle4RunColourCutOff", RleBmp(true, 3, 2, noColour4), true);
    Rle block4;
    block4.four = true;
    // A block of 5 indices needs 3 bytes in RLE4; only one is present.
    block4.Run(5, 0x12).EndOfLine().Byte(0).Byte(5).Byte(0x34);
    add("Rle4BlockCutOff", RleBmp(true, 5, 2, block4), true);
    Rle block8;
    block8.Run(3, 1).EndOfLine().Byte(0).Byte(3).Byte(4);
    // The same kind of cut block at 8 bits, which Qt refuses too.
    add("Rle8BlockCutOff", RleBmp(false, 3, 2, block8), false);

    Bmp overflow;
    // Width and height of 2^31 - 1, whose product overflows 32 bits.
    overflow.width = 0x7FFFFFFF;
    overflow.height = 0x7FFFFFFF;
    overflow.data = RandomBytes(64, rng);
    add("WidthTimesHeightOverflows", overflow, false);
    Bmp huge = RleBmp(false, 4096, 8193, Rle{});  // one row over the size limit
    // In an RLE stream zero bytes are pairs of end-of-line codes, so the stream is well formed;
    // only the size matters.
    huge.data = std::string(64, '\0');
    add("OverTheSizeLimit", huge, false);
    Bmp zero;
    zero.width = 0;
    zero.data = RandomBytes(64, rng);
    add("ZeroWidth", zero, false);
    zero.width = 1;
    zero.height = 0;
    add("ZeroHeight", zero, false);
    // A height whose negation does not fit in 32 bits.
    zero.height = INT32_MIN;
    add("MostNegativeHeight", zero, false);
    Bmp odd;
    // Bytes() cuts the full layout to 16 bytes: size, width, height, planes and depth.
    odd.header = 16;
    odd.data = RandomBytes(64, rng);
    add("HeaderOf16Bytes", odd, false);
    cases.push_back({"Empty", "", false});
    cases.push_back({"OnlyTheMagic", "BM", false});
    return cases;
}

class BmpRefuses : public ::testing::TestWithParam<RefuseCase> {};

// The decoder must refuse, reset a width set beforehand to 0 and leave no pixels; Qt's answer must
// match the recorded one; LoadPicture must throw an IoError naming this path with the
// unreadable-BMP message.
TEST_P(BmpRefuses, IncompleteAndUnreadableFiles) {
    const RefuseCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.write("MOT2.BMP", c.bytes);
    BmpImage img;
    img.width = 3;
    EXPECT_FALSE(DecodeBmp(c.bytes, img));
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.pixels.empty());
    EXPECT_EQ(Qt(path).ok, c.qtAccepts);
    try {
        LoadPicture(path, true);
        ADD_FAILURE() << "loaded";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_NE(std::string(e.what()).find("filen är ingen läsbar BMP-bild"), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefuses, ::testing::ValuesIn(RefuseCases()),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------ what LoadPicture opens

void ExpectLoadFails(const std::string& path, const char* problem) {
    // Passes only on an IoError naming this path and containing `problem`; a normal return fails
    // the test, and any other exception escapes to gtest as a failure.
    try {
        LoadPicture(path, false);
        ADD_FAILURE() << path << " loaded";
    } catch (const IoError& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
    }
}

TEST(LoadPictureFile, OnlyAPlainFileIsRead) {
    TempDir dir;
    const std::string fifo = dir.file("MOT1.BMP");
    // A FIFO opened for reading would block until a writer appears, so the test would hang if
    // LoadPicture opened it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ExpectLoadFails(fifo, "filen finns inte eller kan inte öppnas");  // and does not wait
    ExpectLoadFails(dir.path().string(), "filen finns inte eller kan inte öppnas");
    ExpectLoadFails("/dev/zero", "filen finns inte eller kan inte öppnas");
}

TEST(LoadPictureFile, AFileOverTheLimitIsNotRead) {
    TempDir dir;
    Bmp b;
    b.width = 4;
    b.height = 3;
    std::mt19937 rng(1);
    FillRows(b, rng);
    const std::string path = dir.write("Vgrad.BMP", b.Bytes());
    fs::resize_file(path, fs::file_size(path) + 1000);
    // 1000 extra bytes after the data still load, so the limit below is what the second case
    // tests.
    EXPECT_EQ(LoadPicture(path, false).Width, 4);  // bytes after the data are allowed
    // Extending keeps the valid header and pixels at the start, so only the size can cause the
    // refusal.
    fs::resize_file(path, kBmpMaxFileBytes + 1);   // sparse: costs no disk
    ExpectLoadFails(path, "filen är ingen läsbar BMP-bild");
}

}  // namespace
}  // namespace kravelo
