// Run control on the sample car, driven as the window drives it, with the
// drawing on a real canvas.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>
#include <filesystem>
#include <memory>

#include "formats/errors.h"
#include "qt/qt_canvas.h"
#include "run/runcontrol.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

// A started run of the sample car in a temporary copy of the sample folder,
// with the current folder moved there for the test's duration.
class RunControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char arg0[] = "test";
        static char* argv[] = {arg0, nullptr};
        if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc, argv);
        dir_ = tmp_.path() / "start";
        fs::copy(test::SourceDir() / "sample", dir_, fs::copy_options::recursive);
        old_ = fs::current_path();
        fs::current_path(dir_);
        f_.canvas = &canvas_;
        StartupSequence(m_, f_);
    }
    void TearDown() override { fs::current_path(old_); }

    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) RunFrame(m_, f_);
    }

    std::unique_ptr<QGuiApplication> app_;
    test::TempDir tmp_;
    fs::path dir_, old_;
    Model m_;
    QtCanvas canvas_;
    Frontend f_;
};

// Whether any pixel of the rectangle (right and bottom exclusive) differs from black.
bool AnyNonBlack(const QtCanvas& c, int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (c.Pixel(x, y) != 0) return true;
    return false;
}

TEST_F(RunControlTest, AnotherMapPictureRedrawsTheBackgroundWithoutTheGaugeNames) {
    Start(m_, f_);
    RunFrames(5);
    ASSERT_TRUE(AnyNonBlack(canvas_, 5, 260, 30, 275));  // "Bens" of the static dashboard
    const std::string picture = (test::SourceDir() / "tests/data/draw/small4x3.bmp").string();
    LoadMapCommand(m_, f_, picture);
    EXPECT_EQ(m_.cfg.Mussfil, picture);
    EXPECT_EQ(m_.disp.MapPicture.Width, 4);
    // The whole area is black again but for the new picture, the band, the
    // scale and the three labels: the road and the gauge names are gone.
    EXPECT_FALSE(AnyNonBlack(canvas_, 0, 316, 800, 600));
    EXPECT_FALSE(AnyNonBlack(canvas_, 5, 260, 200, 275));
    EXPECT_EQ(canvas_.Pixel(180, 70), m_.disp.MapPicture.Pixels[0] & 0xFFFFFFu);
    EXPECT_EQ(canvas_.Pixel(400, 300), Rgb(0, 0, 255));
    EXPECT_TRUE(AnyNonBlack(canvas_, 5, 240, 40, 255));     // "Liter"
    EXPECT_TRUE(AnyNonBlack(canvas_, 750, 180, 790, 195));  // "g/mil"
}

TEST_F(RunControlTest, AnotherMapPictureBeforeTheRunIsOnlyLoaded) {
    const uint32_t before = canvas_.Pixel(400, 300);
    LoadMapCommand(m_, f_, (test::SourceDir() / "tests/data/draw/small4x3.bmp").string());
    EXPECT_EQ(m_.disp.MapPicture.Width, 4);
    EXPECT_EQ(canvas_.Pixel(400, 300), before);
}

TEST_F(RunControlTest, ACancelledOrFailedMapLoad) {
    Start(m_, f_);
    RunFrames(3);
    const std::string name = m_.cfg.Mussfil;
    LoadMapCommand(m_, f_, std::nullopt);
    EXPECT_EQ(m_.cfg.Mussfil, name);
    EXPECT_FALSE(m_.disp.MapPicture.Empty());
    // An unreadable picture: the error names it, the name stays, the map is empty,
    // and the next static dashboard fails at its picture too.
    EXPECT_THROW(LoadMapCommand(m_, f_, std::string("saknas.BMP")), IoError);
    EXPECT_EQ(m_.cfg.Mussfil, "saknas.BMP");
    EXPECT_TRUE(m_.disp.MapPicture.Empty());
    EXPECT_THROW(StaticDashboard(m_, f_), IoError);
}

TEST_F(RunControlTest, StopStartPausesAndResumes) {
    Start(m_, f_);
    RunFrames(3);
    StopStart(m_, f_);
    EXPECT_EQ(m_.sim.Paused, 1);
    EXPECT_FALSE(m_.disp.TimerEnabled);
    StopStart(m_, f_);
    EXPECT_EQ(m_.sim.Paused, 0);
    EXPECT_TRUE(m_.disp.TimerEnabled);
}

}  // namespace
}  // namespace kravelo
