// The sample pictures: the drawing tool still makes the committed files byte
// for byte, the program loads them, and the oncoming car is placed so that
// the road view reports a crash only when the car has strayed into the
// oncoming lane.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include "formats/bmp.h"
#include "formats/errors.h"
#include "formats/numbers.h"
#include "persist/picture_store.h"
#include "sim/state.h"
#include "tests/support/support.h"
#include "view/sample_pictures.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::SourceDir;
using test::TempDir;

std::string SamplePath(const std::string& name) {
    return (SourceDir() / "sample" / name).string();
}

constexpr uint32_t kBlue = 0x0000FF;

TEST(SamplePictures, ToolReproducesTheCommittedFiles) {
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "MOT" + std::to_string(n) + ".BMP";
        EXPECT_TRUE(EncodeBmp24(DrawOncomingCar(n)) == ReadFileBytes(SamplePath(name))) << name;
    }
    EXPECT_TRUE(EncodeBmp4(DrawStartPicture()) == ReadFileBytes(SamplePath("START.BMP")));
    EXPECT_TRUE(EncodeBmp24(DrawEfficiencyMap(SamplePath("Smabil16/MOTOR.TAB"), 6500)) ==
                ReadFileBytes(SamplePath("Smabil16/Vgrad.BMP")));
}

TEST(SamplePictures, WriteSamplePicturesWritesAllFive) {
    TempDir dir;
    ASSERT_TRUE(WriteSamplePictures(dir.path().string()));
    for (const char* name : {"MOT1.BMP", "MOT2.BMP", "MOT3.BMP", "MOT4.BMP", "START.BMP"})
        EXPECT_TRUE(ReadFileBytes(dir.file(name)) == ReadFileBytes(SamplePath(name))) << name;
    EXPECT_FALSE(WriteSamplePictures((dir.path() / "no such folder").string()));
}

TEST(SamplePictures, MapToolFailsWithoutWritingOnABadCarFolder) {
    TempDir dir;
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());  // a failed lookup would write ERROR.TAB here
    EXPECT_FALSE(DrawMapTool((dir.path() / "missing").string(), dir.file("out.BMP")));
    dir.write("MOTOR.TAB", "TAB 2 no full-load curve here\r\n1 2\r\n\r\n");
    EXPECT_FALSE(DrawMapTool(dir.path().string(), dir.file("out.BMP")));
    fs::current_path(old);
    EXPECT_FALSE(fs::exists(dir.file("out.BMP")));
    ASSERT_TRUE(DrawMapTool(SourceDir() / "sample" / "Smabil16", dir.file("out.BMP")));
    EXPECT_TRUE(ReadFileBytes(dir.file("out.BMP")) ==
                ReadFileBytes(SamplePath("Smabil16/Vgrad.BMP")));
}

// A highest engine speed whose columns cannot be counted is refused with a
// message before any lookup, and nothing is written.
TEST(SamplePictures, MapToolRefusesAnEngineSpeedOutOfRange) {
    TempDir dir;
    const fs::path car = SourceDir() / "sample" / "Smabil16";
    for (double rpm : {-20.0, -1000.0, -1e300, std::nan(""), kMapMaxEngineRpm + 1, 1e12,
                       std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(DrawEfficiencyMap((car / "MOTOR.TAB").string(), rpm), std::invalid_argument)
            << rpm;
        EXPECT_FALSE(DrawMapTool(car.string(), dir.file("out.BMP"), rpm)) << rpm;
        EXPECT_FALSE(fs::exists(dir.file("out.BMP"))) << rpm;
    }
    // The ends of the range are drawn (the table ends at 7500 rpm: the upper
    // end fails at its lookups, as any speed beyond the table does).
    ASSERT_TRUE(DrawMapTool(car.string(), dir.file("out.BMP"), 0));
    const Picture map = LoadPicture(dir.file("out.BMP"), false);
    EXPECT_EQ(map.Width, 420);
    EXPECT_EQ(map.Height, kMapHeight);
    EXPECT_THROW(DrawEfficiencyMap((car / "MOTOR.TAB").string(), kMapMaxEngineRpm),
                 TableLookupFailed);
}

// The map follows the display's geometry: column 38 + rpm / 20, row
// (200 - torque / (axis / 200), truncated) - 16, with the axis at 200 Nm.
TEST(SamplePictures, MapPutsOperatingPointsWhereTheDashboardMarksThem) {
    EXPECT_EQ(MapTorqueAxisMax(SamplePath("Smabil16/MOTOR.TAB"), 6500), 200.0);
    const Picture map = LoadPicture(SamplePath("Smabil16/Vgrad.BMP"), false);
    ASSERT_EQ(map.Height, kMapHeight);
    auto px = [&](int x, int y) { return map.Pixels[y * map.Width + x] & 0xFFFFFFu; };
    auto at = [&](double rpm, double torque) {
        return px(kMapZeroRpmColumn + TruncI32(rpm / 20.0), TruncI32(200.0 - torque) - 16);
    };
    EXPECT_EQ(px(kMapZeroRpmColumn, 100), 0xFFFFFFu);                      // torque axis
    EXPECT_EQ(px(kMapZeroRpmColumn + 100, kMapZeroTorqueRow), 0xFFFFFFu);  // speed axis
    EXPECT_EQ(at(4010, 155.0), 0xFFFFFFu);  // full load at 4000 rpm: 155 Nm
    EXPECT_EQ(at(4010, 170.0), 0u);         // above full load: dark
    const uint32_t best = at(3010, 140.0);  // the best efficiency, above 35 %
    EXPECT_GT(best >> 16, 0x90u);
    EXPECT_LT((best >> 8) & 0xFF, 0x30u);
    const uint32_t idle = at(810, 6.0);  // idling with the auxiliaries: poor
    EXPECT_LT(idle >> 16, 0x40u);
    EXPECT_GT(idle & 0xFF, 0x50u);
}

// The road view draws picture n at (round(A - (A - B) * s / 240) + 300 - s -
// shift, s + 300) and reads (370, 500), (450, 500), (490, 500): blue there is a
// crash. Returns whether any depth s of one approach gives a crash.
bool CrashDuringApproach(const std::array<Picture, 4>& cars, int a, int b) {
    for (int s = 20; s < 230; ++s) {
        int n = 0, shift = 0;
        if (s >= 110) {
            n = 3, shift = 30;
        } else if (s >= 90) {
            n = 2, shift = 16;
        } else if (s >= 70) {
            n = 1, shift = 8;
        }
        const int x0 = RoundI32(a - (a - b) * s / 240.0) + 300 - s - shift;
        const int y0 = s + 300;
        const Picture& p = cars[n];
        const uint32_t clear = p.Pixels[(p.Height - 1) * p.Width] & 0xFFFFFFu;
        for (int x : {370, 450, 490}) {
            const int px = x - x0, py = 500 - y0;
            if (px < 0 || py < 0 || px >= p.Width || py >= p.Height) continue;
            const uint32_t c = p.Pixels[py * p.Width + px] & 0xFFFFFFu;
            if (c != clear && c == kBlue) return true;
        }
    }
    return false;
}

TEST(SamplePictures, OncomingCarCrashesOnlyInTheOncomingLane) {
    std::array<Picture, 4> cars;
    for (int n = 1; n <= 4; ++n) {
        cars[n - 1] = LoadPicture(SamplePath("MOT" + std::to_string(n) + ".BMP"), true);
        const Picture& p = cars[n - 1];
        EXPECT_EQ(p.TransparentColor, 0xFF00FFu) << n;
        EXPECT_EQ(p.Pixels[0] & 0xFFFFFFu, 0xFF00FFu) << n;  // corners are background
        if (n > 1) {
            EXPECT_GT(p.Width, cars[n - 2].Width);
        }
    }
    struct Case {
        int a, b;  // heading error, lateral offset (pixels)
        bool crash;
    };
    // With the car shifted by B, the centre line crosses row 500 near x = 340 + B
    // and the bonnet spans x = 360 to 500.
    const Case cases[] = {
        {1, 0, false},        // straight road, own lane: the car passes on the left
        {-150, -150, false},  // drifted towards the right verge
        {60, 60, false},      // over the centre line by a little: it brushes past
        {120, 120, true},     // a third of the bonnet in the oncoming lane
        {200, 200, true},     // head-on
        {280, 280, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashDuringApproach(cars, c.a, c.b), c.crash) << "A " << c.a << ", B " << c.b;
}

}  // namespace
}  // namespace kravelo
