// The sample start-up picture as Qt reads it: the 4-bit file the picture
// tool writes is an ordinary BMP for other readers too.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::ReadFileBytes;
using test::SourceDir;

std::string SamplePath(const std::string& name) {
    return (SourceDir() / "sample" / name).string();
}

constexpr uint32_t kBlue = 0x0000FF;

TEST(SamplePictures, StartPictureIsSixteenColours640By480) {
    const std::string bmp = ReadFileBytes(SamplePath("START.BMP"));
    ASSERT_GT(bmp.size(), 118u);
    EXPECT_EQ(bmp[28], 4);  // bits per pixel
    const QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bmp.data()),
                                        static_cast<int>(bmp.size()), "BMP");
    ASSERT_EQ(img.width(), 640);
    ASSERT_EQ(img.height(), 480);
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFFu, kBlue);
}

}  // namespace
}  // namespace kravelo
