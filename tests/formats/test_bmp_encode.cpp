// The BMP writer: its files read back through the program's own reader to
// the pixels written, with rows padded, bottom-up, and the 4-bit files in the
// nearest of the 16 standard colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/picture.h"

namespace kravelo {
namespace {

Picture MakePicture(int w, int h, std::vector<uint32_t> pixels) {
    Picture p;
    p.Width = w;
    p.Height = h;
    p.Pixels = std::move(pixels);
    return p;
}

// A picture whose every pixel differs from the others, in every channel.
Picture Gradient(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0xFF000000u | uint32_t(17 * x + 3) << 16 | uint32_t(29 * y + 5) << 8 |
                         uint32_t(7 * x + 11 * y + 1));
    return MakePicture(w, h, px);
}

uint32_t Le32(const std::string& b, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

TEST(BmpEncode, OnePixelFileByteForByte) {
    const std::string want(
        "BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"              // file header: 58 bytes, data at 54
        "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0"  // 40-byte header, 1 x 1, 1 plane, 24 bits
        "\0\0\0\0\x04\0\0\0\x13\x0B\0\0\x13\x0B\0\0"  // no compression, 4 bytes, 72 dpi
        "\0\0\0\0\0\0\0\0"                            // no palette
        "\x30\x20\x10\0",                             // blue, green, red, padding
        58);
    EXPECT_TRUE(EncodeBmp24(MakePicture(1, 1, {0xFF102030u})) == want);
}

// Every width from 1 to 6 pads its rows differently, at 24 and at 4 bits.
TEST(BmpEncode, TwentyFourBitsReadBackThroughTheReader) {
    for (int w = 1; w <= 6; ++w)
        for (int h : {1, 2, 3}) {
            const Picture p = Gradient(w, h);
            const std::string bytes = EncodeBmp24(p);
            const uint32_t rowBytes = (uint32_t(w) * 3 + 3) / 4 * 4;
            EXPECT_EQ(bytes.size(), 54 + rowBytes * uint32_t(h)) << w << "x" << h;
            EXPECT_EQ(Le32(bytes, 2), bytes.size());
            BmpImage img;
            std::string why;
            ASSERT_TRUE(DecodeBmp(bytes, img, &why)) << w << "x" << h << ": " << why;
            ASSERT_EQ(img.width, w);
            ASSERT_EQ(img.height, h);
            EXPECT_EQ(img.pixels, std::vector<uint32_t>(p.Pixels.begin(), p.Pixels.end()))
                << w << "x" << h;
        }
}

TEST(BmpEncode, FourBitsKeepTheStandardColoursAndTheirOrder) {
    for (int w = 1; w <= 6; ++w) {
        std::vector<uint32_t> px;
        for (int i = 0; i < 2 * w; ++i) px.push_back(kBmpStandardColours[(5 * i + w) % 16]);
        const Picture p = MakePicture(w, 2, px);
        const std::string bytes = EncodeBmp4(p);
        const uint32_t rowBytes = ((uint32_t(w) + 1) / 2 + 3) / 4 * 4;
        EXPECT_EQ(bytes.size(), 54 + 64 + 2 * rowBytes) << w;
        EXPECT_EQ(bytes[28], 4);
        EXPECT_EQ(Le32(bytes, 46), 16u);  // palette entries
        BmpImage img;
        ASSERT_TRUE(DecodeBmp(bytes, img)) << w;
        EXPECT_EQ(img.pixels, px) << w;
    }
}

TEST(BmpEncode, FourBitsTakeTheNearestStandardColour) {
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0xFF7F7F7Fu, 0xFF808080u},  // grey
        {0xFFF00808u, 0xFFFF0000u},  // nearly red
        {0xFF00FF40u, 0xFF00FF00u},  // green
        {0xFF00FF80u, 0xFF008080u},  // as near teal as cyan: teal comes first
        {0xFFA0A0A0u, 0xFFC0C0C0u},  // between silver and grey: silver comes first
        {0x00FFFF00u, 0xFFFFFF00u},  // the alpha channel counts for nothing
        {0xFF101860u, 0xFF000080u},  // the map's darkest blue
    };
    for (const Case& c : cases) {
        BmpImage img;
        ASSERT_TRUE(DecodeBmp(EncodeBmp4(MakePicture(1, 1, {c.in})), img));
        EXPECT_EQ(img.pixels.at(0), c.out) << std::hex << c.in;
    }
}

TEST(BmpEncode, AlphaIsLeftOutAndMissingPixelsAreBlack) {
    // Two pixels of four in the buffer: the rest are written black.
    const Picture p = MakePicture(2, 2, {0x00123456u, 0x80FFFFFFu});
    for (const std::string& bytes : {EncodeBmp24(p), EncodeBmp4(p)}) {
        BmpImage img;
        ASSERT_TRUE(DecodeBmp(bytes, img));
        ASSERT_EQ(img.pixels.size(), 4u);
        EXPECT_EQ(img.pixels[1], 0xFFFFFFFFu);
        EXPECT_EQ(img.pixels[2], 0xFF000000u);
        EXPECT_EQ(img.pixels[3], 0xFF000000u);
    }
    BmpImage img;
    ASSERT_TRUE(DecodeBmp(EncodeBmp24(p), img));
    EXPECT_EQ(img.pixels[0], 0xFF123456u);
}

TEST(BmpEncode, PictureWithoutPixelsGivesAnEmptyPictureFile) {
    for (const Picture& p :
         {MakePicture(0, 0, {}), MakePicture(-3, 2, {1, 2}), MakePicture(4, 0, {1, 2, 3, 4})}) {
        const std::string bytes = EncodeBmp24(p);
        ASSERT_EQ(bytes.size(), 54u);
        EXPECT_EQ(Le32(bytes, 18), 0u);  // width
        EXPECT_EQ(Le32(bytes, 22), 0u);  // height
        BmpImage img;
        EXPECT_FALSE(DecodeBmp(bytes, img));  // the reader wants at least one pixel
    }
}

}  // namespace
}  // namespace kravelo
