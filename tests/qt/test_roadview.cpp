// The road view: road, dashes, oncoming car, roadside name, the collision
// samples, and the decision without a canvas against the full drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "persist/picture_store.h"
#include "qt/qt_canvas.h"
#include "tests/qt/draw_support.h"
#include "tests/support/support.h"
#include "view/draw.h"

namespace kravelo {
namespace {

using test::DrawInstruments;
using test::DrawModel;
using test::DrawRoadView;
using test::DrawStartBackground;
using test::DrawStaticParts;
using test::EnsureGuiApp;
using test::SolidPicture;

constexpr uint32_t kBlack = 0, kWhite = Rgb(255, 255, 255), kGrass = Rgb(0, 128, 0),
                   kBlue = Rgb(0, 0, 255), kRed = Rgb(255, 0, 0), kGrey = kCanvasInitialColor;

class RoadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { EnsureGuiApp(); }
    void SetUp() override {
        // Four pictures of different colours and sizes, each with a one pixel
        // transparent frame.
        const uint32_t colours[4] = {Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(3, 3, 3), Rgb(4, 4, 4)};
        for (int i = 0; i < 4; ++i)
            m.disp.OncomingPicture[i] = SolidPicture(10 + 10 * i, 8 + 8 * i, colours[i], true);
    }
    // Puts the oncoming car's approach at w = SimTime x 20 + MapDistance.
    void ApproachAt(int w) {
        m.sim.SimTime = 0;
        m.sim.MapDistance = w;
    }
    Model m = DrawModel();
    QtCanvas c;
};

TEST_F(RoadTest, VergesMeetTheRoadOnRow315AfterTheDefaults) {
    DrawRoadView(m, &c, nullptr);  // A = 1, B = 0
    EXPECT_EQ(c.Pixel(265, 315), kGrass);
    EXPECT_EQ(c.Pixel(266, 315), kBlack);
    EXPECT_EQ(c.Pixel(416, 315), kBlack);
    EXPECT_EQ(c.Pixel(417, 315), kGrass);
    EXPECT_EQ(c.Pixel(300, 300), kBlue);  // the strip of the horizon band
    EXPECT_EQ(c.Pixel(420, 300), kBlue);
    EXPECT_EQ(c.Pixel(421, 305), kGrass);
    EXPECT_EQ(c.Pixel(100, 450), kGrass);
    EXPECT_EQ(c.Pixel(700, 450), kGrass);
    EXPECT_EQ(c.Pixel(0, 299), kGrey);  // nothing above the verges
    // The bonnet, red with a black outline, and the brush left red.
    EXPECT_EQ(c.Pixel(430, 540), kRed);
    EXPECT_EQ(c.Pixel(430, 500), kBlack);
    EXPECT_EQ(c.Brush(), kRed);
    EXPECT_EQ(c.Pen(), kBlack);
}

TEST_F(RoadTest, OneFrameDrawsInItsOrderAndSamplesBeforeTheBonnet) {
    // A = 1, B = 0, at the start of the map; the armed car at s = 20 in phase 1.
    m.sim.MapDistance = 0;
    m.sim.SimTime = 58;  // w = 1160: u = 360
    m.disp.OncomingArmed[0] = 2;
    test::RecordingCanvas rc;
    DrawRoadView(m, &rc, nullptr);
    const std::vector<std::string> want = {
        "brush 008000", "pen 008000",  //
        "poly 30,580 216,380 266,315 266,300 0,300 0,580",
        "poly 799,580 799,300 416,300 416,315 481,380 695,580",  //
        "brush 0000ff", "pen 0000ff", "rect 266 280 421 315",    //
        "brush 000000", "pen 000000",                            //
        "poly 30,580 216,380 266,315 416,315 481,380 695,580",   //
        "brush ffffff",
        // Dashes at s = 2, 5, 29 and 92; round(0.5) is 0 and round(1.5) is 2.
        "poly 339,312 339,313 341,313 341,312", "poly 339,315 338,317 342,317 341,315",
        "poly 336,339 336,351 344,351 344,339", "poly 330,402 329,439 349,439 350,402",
        "brush 000000",                                                          //
        "picture 281 320 10x8", "read 370 500", "read 450 500", "read 490 500",  //
        "brush ff0000", "pen 000000", "poly 350,580 360,500 500,500 520,580"};
    EXPECT_EQ(rc.ops, want);
    EXPECT_EQ(m.disp.RoadsidePictureName, "bild1000.SIM");
}

TEST_F(RoadTest, DashesAtTheStartOfTheMap) {
    m.sim.MapDistance = 0;
    DrawRoadView(m, &c, nullptr);
    // k = 0: u = 0, s = 2, rows 312 and 313 (all outline, on the blue strip).
    EXPECT_EQ(c.Pixel(340, 312), kBlack);
    EXPECT_EQ(c.Pixel(340, 313), kBlack);
    EXPECT_EQ(c.Pixel(340, 311), kBlue);
    EXPECT_EQ(c.Pixel(342, 312), kBlue);
    // k = 2: u = 200, s = 29: columns 336 to 344, rows 339 to 351.
    EXPECT_EQ(c.Pixel(340, 345), kWhite);
    EXPECT_EQ(c.Pixel(337, 340), kWhite);
    EXPECT_EQ(c.Pixel(343, 350), kWhite);
    EXPECT_EQ(c.Pixel(336, 345), kBlack);
    EXPECT_EQ(c.Pixel(344, 345), kBlack);
    EXPECT_EQ(c.Pixel(340, 339), kBlack);
    EXPECT_EQ(c.Pixel(340, 351), kBlack);
    EXPECT_EQ(c.Pixel(340, 338), kBlack);  // road
    // The last dash (k = 3, u = 300, s = 92) leaves its values.
    EXPECT_EQ(m.disp.RoadFarX, 1);
    EXPECT_EQ(m.disp.RoadMidX, 0);
    EXPECT_EQ(c.Pixel(340, 420), kWhite);
}

TEST_F(RoadTest, OncomingCarByDepthAndPhase) {
    struct Case {
        int w;        // approach position; phase = (w div 800) mod 5
        bool armed;   // OncomingArmed[0] before
        int depth;    // RoadDepth after
        int picture;  // -1: none drawn
        int x, y;     // its top-left corner
    };
    const Case cases[] = {
        {4000, true, 0, -1, 0, 0},         // phase 0
        {1600 + 596, true, 90, -1, 0, 0},  // phase 2
        {800 + 361, false, 20, -1, 0, 0},  // not armed yet
        {800 + 355, true, 19, -1, 0, 0},   // s = 19: too far
        {800 + 361, true, 20, 0, 281, 320},
        {800 + 546, true, 69, 0, 300 - 69 + 1, 369},
        {800 + 548, true, 70, 1, 300 - 70 + 1 - 8, 370},
        {2400 + 596, true, 90, 2, 300 - 90 + 1 - 16, 390},  // phase 3
        {2400 + 637, true, 110, 3, 300 - 110 + 1 - 30, 410},
    };
    const uint32_t colours[4] = {Rgb(1, 1, 1), Rgb(2, 2, 2), Rgb(3, 3, 3), Rgb(4, 4, 4)};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        QtCanvas cv;
        m.sim.LoopIndex = 101;  // no roadside object: RoadDepth stays the car's
        m.disp.OncomingArmed[0] = k.armed ? 2 : 0;
        m.disp.OncomingX = m.disp.OncomingY = -7;
        ApproachAt(k.w);
        DrawRoadView(m, &cv, nullptr);
        EXPECT_EQ(m.disp.RoadDepth, k.depth);
        if (k.picture < 0) {
            EXPECT_EQ(m.disp.OncomingX, -7);
            continue;
        }
        EXPECT_EQ(m.disp.OncomingX, k.x);
        EXPECT_EQ(m.disp.OncomingY, k.y);
        EXPECT_EQ(m.disp.RoadFarX, 1);
        EXPECT_NE(cv.Pixel(k.x, k.y), colours[k.picture]);  // transparent frame
        EXPECT_EQ(cv.Pixel(k.x + 1, k.y + 1), colours[k.picture]);
    }
}

TEST_F(RoadTest, CarArmsAtTheFarEndOfPhaseOneOrThree) {
    m.sim.LoopIndex = 101;
    for (int w : {4000, 1600, 800 * 4}) {  // phases 0, 2 and 4 do not arm
        ApproachAt(w);
        DrawRoadView(m, nullptr, nullptr);
        EXPECT_EQ(m.disp.OncomingArmed[0], 0) << w;
    }
    ApproachAt(800);
    DrawRoadView(m, nullptr, nullptr);
    EXPECT_EQ(m.disp.OncomingArmed[0], 2);
    EXPECT_EQ(m.disp.OncomingX, 0);  // nothing drawn at s = 0
}

TEST_F(RoadTest, RoadsidePictureName) {
    struct Case {
        int loopIndex;
        int32_t mark;
        double mapDistance, simTime;
        uint8_t spare7, spare8;
        int32_t markAfter, tenths, depth;
        const char* name;
    };
    const Case cases[] = {
        // m = 1250 - 300 = 950; 10 tenths; + 10 - 20 = 940 > 798: mark cleared;
        // s limited to 260; round(5 x 260 / 240) = 5.
        {5, 20300, 1250.4, 3.0, 50, 1, 0, 10, 260, "bild55.SIM"},
        // m = 258: s = 8; round(40 / 240) = 0.
        {100, 0, 258, 0, 0, 0, 0, 0, 8, "bild1000.SIM"},
        // At the stored position: s at least 1.
        {0, 7, 7, 0, 0, 0, 7, 0, 1, "bild00.SIM"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m.sim.LoopIndex = k.loopIndex;
        m.sim.RoadsideMarks[k.loopIndex] = k.mark;
        m.sim.MapDistance = k.mapDistance;
        m.sim.SimTime = k.simTime;
        m.disp.SpareBytes[7] = k.spare7;
        m.disp.SpareBytes[8] = k.spare8;
        DrawRoadView(m, nullptr, nullptr);
        EXPECT_EQ(m.sim.RoadsideMarks[k.loopIndex], k.markAfter);
        EXPECT_EQ(m.disp.RoadsideTenths, k.tenths);
        EXPECT_EQ(m.disp.RoadDepth, k.depth);
        EXPECT_EQ(m.disp.RoadsidePictureName, k.name);
    }
}

TEST_F(RoadTest, LoopIndexOutsideTheMarksSkipsTheRoadsideObject) {
    for (int index : {-1, 101, INT32_MIN, INT32_MAX}) {
        m.sim.LoopIndex = index;
        m.disp.RoadsideTenths = 77;
        m.disp.RoadsidePictureName = "before";
        m.sim.MapDistance = 5000;
        DrawRoadView(m, &c, nullptr);
        EXPECT_EQ(m.disp.RoadsideTenths, 77) << index;
        EXPECT_EQ(m.disp.RoadsidePictureName, "before") << index;
    }
}

// ------------------------------------------------------------- outcomes

class OutcomeTest : public RoadTest {
  protected:
    void SetUp() override {
        m.disp.OncomingPicture[3] = LoadPicture(
            (test::SourceDir() / "tests" / "data" / "draw" / "mot4_blue.bmp").string(), true);
        m.disp.OncomingArmed[0] = 2;
    }
};

TEST_F(OutcomeTest, SamplesShowGrassBlueOrRoadBeforeTheBonnet) {
    struct Case {
        const char* what;
        int a, b, w;
        std::array<uint32_t, 3> samples;
    };
    const Case cases[] = {
        {"on the road", 1, 0, 0, {kBlack, kBlack, kBlack}},
        // Slid right: the left verge covers (370, 500): "Dikeskörning".
        {"left verge", 0, 400, 0, {kGrass, kBlack, kBlack}},
        // Slid left: the right verge covers the two right points.
        {"right verge", 0, -300, 0, {kBlack, kGrass, kGrass}},
        // The close car (picture 4 at (240, 480), s = 180) covers (370, 500)
        // with its blue body: "Krock". A dash covers (490, 500).
        {"oncoming car", 0, 200, 800 + 751, {kBlue, kBlack, kWhite}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (Canvas* cv : {static_cast<Canvas*>(&c), static_cast<Canvas*>(nullptr)}) {
            Model x = m;
            x.sim.HeadingError = k.a;
            x.sim.LateralOffset = k.b;
            x.sim.SimTime = 0;
            x.sim.MapDistance = k.w;
            RoadSamples s = DrawRoadView(x, cv, nullptr);
            EXPECT_EQ(s.rgb, k.samples) << (cv ? "canvas" : "no canvas");
        }
        // The bonnet covers the sample row afterwards.
        EXPECT_EQ(c.Pixel(370, 500), kBlack);
    }
}

// ------------------------------------------ the decision without a canvas

// A picture in 4 x 4 blocks of blue, grass, white, red, black and the
// transparent colour, so that all outcomes occur where it covers the row.
Picture Patchwork(int w, int h, uint32_t seed) {
    const uint32_t palette[] = {kBlue, kGrass, kWhite, Rgb(200, 30, 30), kBlack, Rgb(9, 9, 9)};
    Picture p = SolidPicture(w, h, 0, true, Rgb(9, 9, 9));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t k = ((x / 4) * 73856093u ^ (y / 4) * 19349663u ^ seed) % 6;
            p.Pixels[static_cast<std::size_t>(y) * w + x] =
                palette[k] == Rgb(9, 9, 9) ? Rgb(9, 9, 9) : (0xFF000000u | palette[k]);
        }
    return p;
}

struct Tally {
    int blue = 0, grass = 0, white = 0, black = 0, other = 0;
};

void RunRandomFrames(uint32_t seed, int frames, Tally& tally) {
    std::mt19937 rng(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    Model drawn = DrawModel();
    drawn.disp.OncomingPicture = {Patchwork(40, 190, seed), Patchwork(70, 150, seed + 1),
                                  Patchwork(110, 120, seed + 2), Patchwork(230, 110, seed + 3)};
    Model fast = drawn;
    QtCanvas canvas;
    CollisionCachePtr cache = MakeCollisionCache();

    double speed = 15;
    int curve = 0;
    for (int frame = 0; frame < frames; ++frame) {
        SimState& s = drawn.sim;
        ++s.StepCount;
        // Steering and road curves drift the geometry; now and then a jump,
        // sometimes to an extreme.
        if (chance(0.05)) curve = uniform(-3, 3);
        auto drift = [](int32_t v, int64_t by) {
            return static_cast<int32_t>(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX));
        };
        s.HeadingError = drift(s.HeadingError, curve + uniform(-1, 1));
        s.LateralOffset = drift(s.LateralOffset, s.HeadingError / 50 + uniform(-2, 2));
        if (chance(0.03)) {
            s.HeadingError = uniform(-900, 900);
            s.LateralOffset = uniform(-900, 900);
        }
        if (chance(0.005)) {
            const int32_t wild[] = {INT32_MIN, INT32_MAX, -(1 << 29), (1 << 29) + 5, 0, -1};
            s.HeadingError = wild[uniform(0, 5)];
            s.LateralOffset = wild[uniform(0, 5)];
        }
        if (std::abs(int64_t{s.HeadingError}) > 5000 && chance(0.2))
            s.HeadingError = uniform(-50, 50);
        if (std::abs(int64_t{s.LateralOffset}) > 5000 && chance(0.2))
            s.LateralOffset = uniform(-50, 50);
        // Distance and time; jumps put the car into its approach.
        speed = std::clamp(speed + uniform(-10, 10) * 0.1, 0.0, 60.0);
        s.MapDistance += speed * 0.04;
        s.SimTime += 0.04;
        if (chance(0.02)) s.MapDistance = uniform(-5000, 200000) + uniform(0, 99) * 0.01;
        // A dash reaching the sample row (u from 335 to 390: s from 134 to
        // 192) and a road shifted so that it passes over a sample point.
        if (chance(0.05)) {
            s.MapDistance = 400 * uniform(0, 300) + uniform(335, 390) - 100 * uniform(0, 3) +
                            uniform(-50, 50) * 0.01;
            const int xs[] = {370, 450, 490};
            s.LateralOffset = xs[uniform(0, 2)] - 338 + uniform(-25, 25);
            s.HeadingError = uniform(-20, 20);
        }
        if (chance(0.05)) s.SimTime = (800 * (chance(0.5) ? 1 : 3) + uniform(0, 799)) / 20.0;
        if (chance(0.01)) s.SimTime = uniform(0, 100000) * 0.04;
        // The operating point, now and then on a sample point of row 500.
        s.MapPointX = uniform(0, 300);
        s.MapPointY = uniform(0, 200);
        if (chance(0.05)) {
            const int xs[] = {370, 450, 490};
            s.MapPointX = xs[uniform(0, 2)] - 218 - uniform(0, 2);
            s.MapPointY = 500 - 54 - uniform(0, 2);
        }
        s.LoopIndex = chance(0.9) ? 100 : uniform(-5, 105);
        if (chance(0.01)) s.RoadsideMarks[uniform(0, 100)] = uniform(0, 2000000);
        fast.sim = s;
        fast.disp.OncomingArmed = drawn.disp.OncomingArmed;

        // Now and then START's background with a map picture that reaches row 500.
        if (chance(0.003)) {
            drawn.disp.MapPicture = Patchwork(uniform(150, 400), uniform(300, 500), frame);
            fast.disp.MapPicture = drawn.disp.MapPicture;
            DrawStartBackground(drawn, &canvas);
        }

        DrawInstruments(drawn, &canvas);
        DrawInstruments(fast, nullptr);
        const RoadSamples want = DrawRoadView(drawn, &canvas, nullptr);
        const RoadSamples got = DrawRoadView(fast, nullptr, cache.get());
        ASSERT_EQ(got.rgb, want.rgb)
            << "seed " << seed << " frame " << frame << " A " << s.HeadingError << " B "
            << s.LateralOffset << " d " << s.MapDistance << " t " << s.SimTime;
        const DisplayState &a = drawn.disp, &b = fast.disp;
        ASSERT_EQ(std::tie(a.RoadDepth, a.RoadFarX, a.RoadMidX, a.OncomingX, a.OncomingY,
                           a.OncomingArmed, a.RoadsideTenths, a.RoadsidePictureName),
                  std::tie(b.RoadDepth, b.RoadFarX, b.RoadMidX, b.OncomingX, b.OncomingY,
                           b.OncomingArmed, b.RoadsideTenths, b.RoadsidePictureName))
            << "frame " << frame;
        ASSERT_EQ(drawn.sim.RoadsideMarks, fast.sim.RoadsideMarks);
        for (uint32_t v : want.rgb) {
            if (v == kBlue)
                ++tally.blue;
            else if (v == kGrass)
                ++tally.grass;
            else if (v == kWhite)
                ++tally.white;
            else if (v == kBlack)
                ++tally.black;
            else
                ++tally.other;
        }
    }
}

TEST_F(RoadTest, DecisionWithoutCanvasMatchesTheDrawingFrameByFrame) {
    Tally tally;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) RunRandomFrames(seed, 4000, tally);
    // Every kind of outcome occurred (other: the cars' red pixels). A marker
    // or a tall map picture on the sample row never shows through.
    EXPECT_GT(tally.blue, 20);
    EXPECT_GT(tally.grass, 1000);
    EXPECT_GT(tally.white, 100);
    EXPECT_GT(tally.black, 1000);
    EXPECT_GT(tally.other, 20);
}

}  // namespace
}  // namespace kravelo
