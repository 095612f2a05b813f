// The instruments, the static dashboard and START's background: pixels where
// their layout pins them down, and the state changes they make.
#include <gtest/gtest.h>

#include <QImage>

#include "formats/cp1252.h"
#include "formats/errors.h"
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

// Colours the instruments are expected to use. kGrey is the colour of pixels no draw call touched.
constexpr uint32_t kBlack = 0, kWhite = Rgb(255, 255, 255), kMagenta = Rgb(255, 0, 255),
                   kFuelGreen = Rgb(79, 241, 55), kBrakeOrange = Rgb(247, 120, 8),
                   kCoGrey = Rgb(160, 160, 160), kBlue = Rgb(0, 0, 255),
                   kGrey = kCanvasInitialColor;

// True when the canvas shows `text` at (x, y) as Canvas::Text draws it on the
// given brush in the given font colour.
::testing::AssertionResult ShowsText(const QtCanvas& c, int x, int y, const std::string& text,
                                     uint32_t brush, uint32_t font) {
    // Draws the same text at the same spot on a fresh reference canvas, then compares only the
    // text's TextWidth by TextHeight box; pixels outside that box are not checked.
    QtCanvas ref;
    ref.SetBrush(brush);
    ref.SetFontColor(font);
    ref.Text(x, y, text);
    const int w = ref.TextWidth(text), h = ref.TextHeight();
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (c.Pixel(i, j) != ref.Pixel(i, j))
                return ::testing::AssertionFailure()
                       << "\"" << text << "\" differs at " << i << "," << j;
    return ::testing::AssertionSuccess();
}

// Checks the half-open box x1..x2-1 by y1..y2-1; an empty box gives true.
bool AllOf(const QtCanvas& c, int x1, int y1, int x2, int y2, uint32_t rgb) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (c.Pixel(x, y) != rgb) return false;
    return true;
}

class DrawTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { EnsureGuiApp(); }
    // A canvas as the static dashboard leaves it: black instrument area,
    // white font.
    void Prepare() {
        c.SetBrush(kBlack);
        // With the default black pen and the black brush, this blackens columns 0 to 799 and rows
        // 0 to 314.
        c.FillRect(0, 0, 800, 315);
        c.SetFontColor(kWhite);
    }
    Model m = DrawModel();
    DisplayTexts t;  // the texts the updates write
    QtCanvas c;
};

// ---------------------------------------------------------------- bars

TEST_F(DrawTest, SpeedBarsEndAtTwelvePointEightPixelsPerMetrePerSecond) {
    struct Case {
        double speed, requested;
        // Bar ends are speed times 12.8: 27.78 gives 355.584, rounded to 356; requested 20 gives
        // 256; 10 gives 128; requested 5.2 gives 66.56, rounded to 67. The wide bar covers rows 20
        // to 39, the narrow one rows 15 to 19.
        int wideEnd, narrowEnd;  // first column after the bar (its outline is the column before)
        const char* kmh;
    };
    const Case cases[] = {
        {27.78, 20, 356, 256, "100"},  // 355.58 rounds up; 100.008 km/h
        {10.0, 0, 128, 0, "36"},
        {0.0, 5.2, 0, 67, "0"},  // 66.56 rounds up
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.speed);
        Prepare();
        m.sim.Speed = m.sim.PrevSpeed = k.speed;
        m.sim.CycleRowSpeedShown = k.requested;
        DrawInstruments(m, t, &c);
        EXPECT_EQ(t.Edit8Text, k.kmh);
        // A bar shorter than three columns has no magenta inside to probe.
        if (k.wideEnd >= 3) {
            // wideEnd - 2 is the last fill column and wideEnd - 1 the black outline.
            EXPECT_EQ(c.Pixel(k.wideEnd - 2, 30), kMagenta);
            EXPECT_EQ(c.Pixel(1, 21), kMagenta);
            EXPECT_EQ(c.Pixel(k.wideEnd - 1, 30), kBlack);  // outline
            EXPECT_EQ(c.Pixel(0, 30), kBlack);
        }
        // Everything past the bar end is black again, so a previously longer bar leaves no tail.
        EXPECT_TRUE(AllOf(c, k.wideEnd, 20, 800, 40, kBlack));  // cleared beyond the end
        if (k.narrowEnd >= 3) {
            EXPECT_EQ(c.Pixel(k.narrowEnd - 2, 17), kMagenta);
        }
        EXPECT_TRUE(AllOf(c, k.narrowEnd, 15, 800, 20, kBlack));
    }
}

TEST_F(DrawTest, GaugeTopsFollowTheirValues) {
    struct Case {
        const char* what;
        int x;  // a column inside the bar
        uint32_t colour;
        int top;  // row of the top outline
    };
    Prepare();
    m.sim.StepCount = 10;
    // Gauges stand on row 200, which is excluded, so top = 200 minus the height. Fuel: 200 - 60 =
    // 140. Brake: 200 - 30 = 170. CO capped at 100: top 100. NOx 42: top 158.
    m.sim.FuelLeft = 25;       // half of 50 litres: 60 of 120 pixels
    m.sim.BrakeForce = 2500;   // a quarter of 10000 N: 30 pixels
    m.sim.MapDistance = 1000;  // CO 250 g/mil (limited to 100), NOx 42 g/mil, HC 0
    m.sim.CoTotal = 25;
    m.sim.NoxTotal = 4.2;
    m.sim.HcTotal = 0;
    DrawInstruments(m, t, &c);
    const Case cases[] = {
        {"fuel", 25, kFuelGreen, 140},
        {"brake", 34, kBrakeOrange, 170},
        {"CO", 55, kCoGrey, 100},
        {"NOx", 95, Rgb(191, 141, 13), 158},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(c.Pixel(k.x, k.top), kBlack);
        EXPECT_EQ(c.Pixel(k.x, k.top + 1), k.colour);
        EXPECT_EQ(c.Pixel(k.x, 198), k.colour);
        EXPECT_EQ(c.Pixel(k.x, 199), kBlack);  // bottom outline; 200 is excluded
        EXPECT_EQ(c.Pixel(k.x, k.top - 1), kBlack);
    }
    // The figure under each gauge stands on that gauge's colour; CO over the cap shows as ">100".
    EXPECT_TRUE(ShowsText(c, 15, 220, "25", kFuelGreen, kWhite));
    EXPECT_TRUE(ShowsText(c, 45, 220, ">100", kCoGrey, kWhite));
    EXPECT_TRUE(ShowsText(c, 85, 220, "42", Rgb(191, 141, 13), kWhite));
    EXPECT_TRUE(ShowsText(c, 125, 220, "0", Rgb(143, 42, 10), kWhite));
}

// Exactly 10 m draws no CO gauge; 10.001 m does. A 50 g/mil gauge reaches up to row 150, so row
// 190 is inside it. The canvas stays grey where nothing is drawn.
TEST_F(DrawTest, EmissionGaugesNeedMoreThanTenMetres) {
    for (double distance : {10.0, 10.001}) {
        QtCanvas cv;
        m.sim.MapDistance = distance;
        m.sim.CoTotal = 0.05;  // 50 g/mil
        DrawInstruments(m, t, &cv);
        EXPECT_EQ(cv.Pixel(55, 190) == kCoGrey, distance > 10) << distance;
    }
}

TEST_F(DrawTest, ZeroTankOrBrakeGivesAnEmptyGaugeAndOneNotice) {
    std::vector<std::string> notices;
    m.svc.Notice = [&](const std::string& s) { notices.push_back(s); };
    m.cfg.FuelTankVolume = 0;
    m.cfg.MaxBrakeForce = 0;
    m.sim.BrakeForce = 100;
    Prepare();
    // Drawn twice, yet only one notice appears, and it names FuelTankVolume.
    DrawInstruments(m, t, &c);
    DrawInstruments(m, t, &c);
    // Row 199 stays at Prepare's black, so neither gauge was filled.
    EXPECT_EQ(c.Pixel(25, 199), kBlack);
    EXPECT_EQ(c.Pixel(34, 199), kBlack);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("FuelTankVolume"), std::string::npos);
}

TEST_F(DrawTest, SlopeRampRisesTwoPixelsPerPercent) {
    Prepare();
    // 10 % rises 20 pixels: flat from (38, 120) to (88, 120), then up to (138, 100).
    m.sim.Slope = 10;
    DrawInstruments(m, t, &c);
    EXPECT_EQ(c.Pixel(38, 120), kWhite);
    EXPECT_EQ(c.Pixel(88, 120), kWhite);
    EXPECT_EQ(c.Pixel(113, 110), kWhite);  // half way up to (138, 100)
    EXPECT_EQ(c.Pixel(137, 100), kWhite);
    // Just below the ramp, the area stays black.
    EXPECT_EQ(c.Pixel(113, 120), kBlack);
    EXPECT_EQ(c.Pen(), kBlack);  // the pen is black again
    // An older ramp stays until the 10th-frame clearing.
    m.sim.Slope = -10;
    m.sim.StepCount = 11;
    DrawInstruments(m, t, &c);
    EXPECT_EQ(c.Pixel(113, 110), kWhite);
    EXPECT_EQ(c.Pixel(113, 130), kWhite);
    m.sim.StepCount = 20;
    DrawInstruments(m, t, &c);
    EXPECT_EQ(c.Pixel(113, 110), kBlack);
    EXPECT_EQ(c.Pixel(113, 130), kWhite);
}

// Map point (150, 100) becomes the 3 by 3 block at columns 368 to 370 and rows 154 to 156. Without
// Prepare, the grey around it shows the block is no larger.
TEST_F(DrawTest, OperatingPointBlinksByFrameParity) {
    m.sim.MapPointX = 150;  // 3000 rpm
    m.sim.MapPointY = 100;  // half the torque axis
    for (int step : {20, 21}) {
        m.sim.StepCount = step;
        DrawInstruments(m, t, &c);
        const uint32_t want = step % 2 == 0 ? kWhite : kBlack;
        EXPECT_TRUE(AllOf(c, 368, 154, 371, 157, want)) << step;
        EXPECT_EQ(c.Pixel(371, 154), kGrey);
        EXPECT_EQ(c.Pixel(368, 157), kGrey);
    }
}

// ------------------------------------------------------------ top line

TEST_F(DrawTest, TopLineShowsModesAndFigures) {
    Prepare();
    m.sim.StepCount = 10;
    m.sim.Speed = 10;
    // (10 - 9.9) / 0.04 = 2.5, shown with a decimal comma as "2,5".
    m.sim.PrevSpeed = 9.9;  // 2.5 m/s2 over 0.04 s
    m.sim.Gear = 3;
    m.sim.DriveMode = DriveMode{'\xC5'};  // a Windows-1252 letter from a file
    m.sim.SlopeMode = SlopeMode::Keys;
    m.sim.TimeMode = TimeMode{'r'};
    m.sim.SpareMode = 'x';
    m.sim.CycleType = CycleType::Distance;
    m.sim.KeyCommand = '+';
    m.sim.GearMode = 10;
    // 61.5 shows as "62", -3.5 as "-4" and slope 2.5 as "2": halves go to the even neighbour.
    m.sim.SimTime = 61.5;
    m.sim.Altitude = -3.5;
    m.sim.Slope = 2.5;
    DrawInstruments(m, t, &c);
    EXPECT_EQ(m.sim.TimeMode, TimeMode::RealTime);  // upper-cased in place
    const struct {
        int x, y;
        std::string text;
    } texts[] = {
        {10, 0, "acc:"},     {50, 0, "2,5"},
        {100, 0, "vx :"},    {140, 0, "3"},
        {330, 0, "\xC5"},    {340, 0, "L"},
        {350, 0, "R"},       {360, 0, "x"},
        {390, 0, "K"},       {410, 0, "+"},
        {370, 0, "Mv"},      {210, 0, "Dt :"},
        {250, 0, "0,0"},     {520, 0, "Tid i sekunder  "},
        {650, 0, "62"},      {110, 85, "2"},
        {150, 60, "-4"},     {40, 60, "km"},
        {500, 60, "cl/mil"},
    };
    // Every field is checked as white text on a black brush.
    for (const auto& t : texts) EXPECT_TRUE(ShowsText(c, t.x, t.y, t.text, kBlack, kWhite));
    EXPECT_TRUE(ShowsText(c, 110, 60, "H\xF6jd", kBlack, kWhite));  // its blanks lie under "-4"
}

TEST_F(DrawTest, BlankTimeModeShowsTheCycleTimeKind) {
    struct Case {
        double cycleDt;
        const char* shown;  // nullptr: only the blank
    };
    // A positive CycleDt shows "d", a negative one "r", and zero shows only a blank. Each case
    // uses its own canvas.
    for (const Case& k : {Case{0.5, "d"}, Case{-1, "r"}, Case{0, nullptr}}) {
        QtCanvas cv;
        cv.SetFontColor(kWhite);
        m.sim.TimeMode = TimeMode::Cycle;
        m.sim.CycleDt = k.cycleDt;
        DrawInstruments(m, t, &cv);
        EXPECT_TRUE(ShowsText(cv, 350, 0, k.shown ? k.shown : " ", kBlack, kWhite)) << k.cycleDt;
    }
}

TEST_F(DrawTest, GearModeFifteenAndConsumedKeyShowNothing) {
    Prepare();
    m.sim.StepCount = 10;
    m.sim.GearMode = 15;
    m.sim.KeyCommand = '.';
    DrawInstruments(m, t, &c);
    // Gear mode 15 and the key '.' leave their boxes (columns 370 to 389 and 410 to 419) black.
    EXPECT_TRUE(AllOf(c, 370, 0, 390, 14, kBlack));
    EXPECT_TRUE(AllOf(c, 410, 0, 420, 14, kBlack));
    // A key seen earlier stays visible until the next clearing.
    m.sim.StepCount = 11;
    m.sim.KeyCommand = '8';
    DrawInstruments(m, t, &c);
    m.sim.StepCount = 12;
    m.sim.KeyCommand = '.';
    DrawInstruments(m, t, &c);
    EXPECT_TRUE(ShowsText(c, 410, 0, "8", kBlack, kWhite));
}

// The short "5" overwrites only its own width at column 650. The rest of "12345" remains until
// step 20, a clearing frame, blackens the field.
TEST_F(DrawTest, ShorterFiguresLeaveTailsUntilTheTenthFrame) {
    Prepare();
    const int wide = c.TextWidth("12345"), narrow = c.TextWidth("5");
    m.sim.StepCount = 11;
    m.sim.SimTime = 12345;
    DrawInstruments(m, t, &c);
    m.sim.StepCount = 12;
    m.sim.SimTime = 5;
    DrawInstruments(m, t, &c);
    EXPECT_TRUE(ShowsText(c, 650, 0, "5", kBlack, kWhite));
    EXPECT_FALSE(AllOf(c, 650 + narrow, 0, 650 + wide, 14, kBlack));  // the tail
    m.sim.StepCount = 20;
    DrawInstruments(m, t, &c);
    EXPECT_TRUE(AllOf(c, 650 + narrow, 0, 650 + wide, 14, kBlack));
}

TEST_F(DrawTest, FiguresBesideTheMapStandOnTheBrushOfTheGaugeBeforeThem) {
    m.sim.Speed = m.sim.PrevSpeed = 20;  // Dt x Speed = 0.8
    m.sim.CoTotal = 0.0008;              // 10 g/mil in the last step
    m.sim.NoxTotal = 0.0016;             // 20
    m.sim.HcTotal = 0.0024;              // 30
    // 31.5 shows as "32".
    m.sim.EngineEfficiency = 31.5;       // ties go to the even neighbour
    // With 10 m or less no gauge is drawn, but its colour is still set.
    for (double distance : {5000.0, 10.0}) {
        SCOPED_TRACE(distance);
        Prepare();
        m.sim.MapDistance = distance;
        DrawInstruments(m, t, &c);
        EXPECT_TRUE(ShowsText(c, 710, 200, "10", kCoGrey, kWhite));
        EXPECT_TRUE(ShowsText(c, 710, 180, "20", Rgb(191, 141, 13), kWhite));
        EXPECT_TRUE(ShowsText(c, 710, 160, "30", Rgb(143, 42, 10), kWhite));
        EXPECT_TRUE(ShowsText(c, 710, 240, "32", kFuelGreen, kWhite));
    }
}

// RecordingCanvas keeps each call as a string, so the test checks the full order. The order is:
// black clears beyond the bars and of the larger areas, the top-line texts, the white ramp with
// the pen back to black, the map-row figures, the magenta bars, each gauge on its brush with its
// figures, and finally the operating point.
TEST_F(DrawTest, OneFrameDrawsEverythingInItsOrderOnItsBrush) {
    // A 10th frame, so the larger areas are cleared too.
    m.sim.StepCount = 10;
    m.sim.Speed = 20;
    m.sim.PrevSpeed = 19.9;  // 2.5 m/s2
    m.sim.CycleRowSpeedShown = 22;
    m.sim.Gear = 3;
    m.sim.TimeMode = TimeMode{'r'};
    m.sim.SpareMode = 'x';
    m.sim.KeyCommand = '8';
    m.sim.Slope = 2.5;  // ties go to the even neighbour
    m.sim.Altitude = 12.5;
    m.sim.SimTime = 100.5;
    m.sim.MapDistance = m.sim.TotalDistance = 5000;
    m.sim.FuelLeft = 49.5;  // 0.5 l over 0.5 mil: 100 cl/mil
    m.sim.FuelFlow = 0.001;
    m.sim.CoTotal = 25;  // 50 g/mil since the start
    m.sim.CoTotalPrev = 25 - 0.0008;
    m.sim.NoxTotal = 1;
    m.sim.NoxTotalPrev = 1 - 0.0016;
    m.sim.HcTotal = 300;
    m.sim.HcTotalPrev = 300 - 0.0024;
    m.sim.EngineEfficiency = 31.5;
    m.sim.MapPointX = 150;
    m.sim.MapPointY = 100;
    test::RecordingCanvas rc;
    DrawInstruments(m, t, &rc);
    // Derivations: requested 22 * 12.8 = 281.6, rounded to 282; speed 20 * 12.8 = 256; fuel 49.5
    // of 50 litres gives 118.8 of 120 pixels, so the top is 81; NOx 1 over 0.5 mil gives top 198;
    // HC 300 over 0.5 mil is capped, so the top is 100 and the figure is ">100"; the ramp ends at
    // 120 - 2 * 2.5 = 115.
    std::vector<std::string> want = {"brush 000000",        "rect 282 15 800 20",
                                     "rect 256 20 800 40",  //
                                     "rect 0 0 780 20",     "rect 0 60 180 240",
                                     "rect 250 60 600 75",  "rect 700 150 750 280",
                                     "rect 50 0 100 15",  //
                                     "text 10 0 |acc:|",    "text 50 0 |2,5|",
                                     "text 100 0 |vx :|",   "text 140 0 |3|",
                                     "text 330 0 |F|",      "text 340 0 | |",
                                     "text 350 0 |R|",      "text 360 0 |x|",
                                     "text 390 0 |T|",      "text 410 0 |8|",
                                     "text 370 0 |Av|",     "text 210 0 |Dt :|",
                                     "text 250 0 |0,0|",    "text 38 85 |Lutn i %        |",
                                     "text 110 85 |2|",  //
                                     "pen ffffff",          "move 38 120",
                                     "line 88 120",         "line 138 115",
                                     "pen 000000",  //
                                     "rect 400 60 500 75",  "text 110 60 |H\xF6jd        |",
                                     "text 150 60 |12|",    "text 520 0 |Tid i sekunder  |",
                                     "text 650 0 |100|",    "text 40 60 |km|",
                                     "text 70 60 |5,0|",    "text 400 60 |100|",
                                     "text 450 60 |50|",    "text 500 60 |cl/mil|",
                                     "brush ff00ff",        "rect 0 20 256 40",
                                     "rect 0 15 282 20",  //
                                     "brush 4ff137",        "rect 20 200 30 81",
                                     "text 15 220 |50|",                           //
                                     "brush f77808",        "rect 32 200 37 200",  //
                                     "brush a0a0a0",        "rect 50 200 60 150",
                                     "text 45 220 |50|",    "text 710 200 |10|",
                                     "brush bf8d0d",        "rect 90 200 100 198",
                                     "text 85 220 |2|",     "text 710 180 |20|",
                                     "brush 8f2a0a",        "rect 130 200 140 100",
                                     "text 125 220 |>100|", "text 710 160 |30|",
                                     "brush 4ff137",        "text 710 240 |32|"};
    // Step 10 is even, so the operating point is nine white pixels, drawn row by row.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            want.push_back("pixel " + std::to_string(368 + i) + " " + std::to_string(154 + j) +
                           " ffffff");
    EXPECT_EQ(rc.ops, want);
    // 20 m/s times 3.6 gives 72 km/h.
    EXPECT_EQ(t.Edit8Text, "72");
}

// ------------------------------------------------------------ state changes

TEST_F(DrawTest, AverageConsumptionIsTheTankUsedPerDistance) {
    struct Case {
        double mapDistance, totalDistance, fuelLeft, before, after;
    };
    const Case cases[] = {
        {2000, 2000, 49.9, 7, 50},  // 0.1 l over 2 km: 10 cl over 0.2 mil
        {1, 2000, 49.9, 7, 7},      // no more than 1 m on the map: unchanged
        {2000, 0, 49.9, 7, 7},      // no distance covered: unchanged
    };
    for (const Case& k : cases) {
        m.sim.MapDistance = k.mapDistance;
        m.sim.TotalDistance = k.totalDistance;
        m.sim.FuelLeft = k.fuelLeft;
        m.disp.AverageConsumption = k.before;
        // A null canvas still runs all the state updates.
        DrawInstruments(m, t, nullptr);
        EXPECT_NEAR(m.disp.AverageConsumption, k.after, 1e-9) << k.mapDistance;
    }
}

TEST_F(DrawTest, ValueBoxesGetRoundedFactorsAndShow) {
    // Thousandths rounded to whole numbers: 2.5 gives 2, 3.5 gives 4, -1.6 gives -2.
    m.sim.CoFactorMilli = 2500;  // ties go to the even neighbour
    m.sim.NoxFactorMilli = 3500;
    m.sim.HcFactorMilli = -1600;
    DrawInstruments(m, t, nullptr);
    EXPECT_TRUE(t.EditPromVisible);
    EXPECT_EQ(t.EditPromCOText, "2");
    EXPECT_EQ(t.EditPromNOText, "4");
    EXPECT_EQ(t.EditPromHCText, "-2");
}

TEST_F(DrawTest, WithoutCanvasTheStateChangesAreTheSame) {
    Model a = DrawModel();
    a.sim.TimeMode = TimeMode{'d'};
    a.sim.Speed = 12.5;
    a.sim.MapDistance = a.sim.TotalDistance = 500;
    a.sim.FuelLeft = 49;
    a.sim.CoFactorMilli = 1234;
    // Identical copies, so any difference can only come from drawing or not drawing.
    Model b = a;
    DisplayTexts ta, tb;
    DrawInstruments(a, ta, &c);
    DrawInstruments(b, tb, nullptr);
    EXPECT_EQ(a.sim.TimeMode, b.sim.TimeMode);
    EXPECT_EQ(a.disp.AverageConsumption, b.disp.AverageConsumption);
    EXPECT_EQ(ta.Edit8Text, tb.Edit8Text);
    EXPECT_EQ(ta.EditPromCOText, tb.EditPromCOText);
    EXPECT_EQ(ta.EditPromVisible, tb.EditPromVisible);
}

// ------------------------------------------------------- static dashboard

class StaticTest : public DrawTest {
  protected:
    void SetUp() override {
        // The map is a single-colour 60 by 500 BMP written to a temporary folder, tall enough to
        // reach below the blue band.
        QImage map(60, 500, QImage::Format_RGB32);
        map.fill(QColor(10, 20, 30));
        mapFile = dir.file("karta.bmp");
        ASSERT_TRUE(map.save(QString::fromStdString(mapFile), "BMP"));
        m.cfg.Mussfil = mapFile;
        m.cfg.Myname = "Ove \xC5kesson";  // Windows-1252 bytes
        m.cfg.CarFolder = "C:\\bilar\\Volvo 240";
        // 187.5 becomes "188" in Edit5Text.
        m.sim.TorqueAxisMax = 187.5;
    }
    test::TempDir dir;
    std::string mapFile;
};

TEST_F(StaticTest, DrawsBackgroundMapBandScaleAndLabels) {
    DrawStaticParts(m, t, &c);
    EXPECT_EQ(c.Pixel(0, 0), kBlack);
    EXPECT_EQ(c.Pixel(798, 279), kBlack);
    // The black background covers columns 0 to 798 and rows down to 279. The map occupies columns
    // 180 to 239 from row 70.
    EXPECT_EQ(c.Pixel(799, 100), kGrey);  // right edge excluded
    EXPECT_EQ(c.Pixel(180, 70), Rgb(10, 20, 30));
    EXPECT_EQ(c.Pixel(239, 279), Rgb(10, 20, 30));
    EXPECT_EQ(c.Pixel(400, 290), kBlue);
    EXPECT_EQ(c.Pixel(400, 280), kBlack);           // the band's outline, black pen
    EXPECT_EQ(c.Pixel(200, 320), Rgb(10, 20, 30));  // a tall picture shows below the band
    EXPECT_EQ(c.FontColor(), kWhite);
    EXPECT_TRUE(ShowsText(c, 10, 45, "0", kBlack, kWhite));
    EXPECT_TRUE(ShowsText(c, 420, 45, "120", kBlack, kWhite));
    EXPECT_TRUE(ShowsText(c, 770, 45, "220", kBlack, kWhite));
    const struct {
        int x, y;
        const char* text;
    } labels[] = {{5, 240, "Liter          g/mil"},
                  {750, 180, "g/mil"},
                  {750, 240, "%"},
                  {5, 260, "Bens"},
                  {50, 260, "CO"},
                  {80, 260, "NOx"},
                  {120, 260, "HC"}};
    for (const auto& l : labels) EXPECT_TRUE(ShowsText(c, l.x, l.y, l.text, kBlack, kWhite));
}

TEST_F(StaticTest, SetsBoxTitleAndCarModelWithOrWithoutCanvas) {
    for (Canvas* cv : {static_cast<Canvas*>(&c), static_cast<Canvas*>(nullptr)}) {
        // Fresh copies for each pass, so the pass without a canvas cannot reuse the first pass's
        // results.
        Model k = m;
        DisplayTexts kt = t;
        DrawStaticParts(k, kt, cv);
        EXPECT_TRUE(kt.Edit5Visible);
        EXPECT_EQ(kt.Edit5Text, "188");
        // The car model is the last backslash-separated part of CarFolder.
        EXPECT_EQ(k.disp.CarModelName, "Volvo 240");
        // The name's Windows-1252 byte 0xC5 appears in the title as UTF-8.
        EXPECT_EQ(kt.Title, std::string("Kravelo Ver 2.0    Ove \xC3\x85kesson   Bilmodell: "
                                        "Volvo 240") +
                                kMakerLine);
        // The map picture is loaded even when there is no canvas.
        EXPECT_EQ(k.disp.MapPicture.Height, 500);
    }
}

TEST_F(StaticTest, AnUnreadableMapStopsAtThePictureAndLeavesItEmpty) {
    DrawStaticParts(m, t, &c);
    m.cfg.Mussfil = dir.file("saknas.bmp");
    t.Title = "old";
    t.Edit5Visible = false;
    // The missing map throws, and the picture is left empty. The title and box visibility keep
    // their old values, so they are set only after a successful load.
    EXPECT_THROW(DrawStaticParts(m, t, &c), IoError);
    EXPECT_TRUE(m.disp.MapPicture.Empty());
    EXPECT_EQ(t.Title, "old");
    EXPECT_FALSE(t.Edit5Visible);
    // (200, 100) lay inside the old map, so black there means the background was redrawn before
    // the failure.
    EXPECT_EQ(c.Pixel(200, 100), kBlack);  // the background was drawn, the picture not
    EXPECT_THROW(DrawStaticParts(m, t, nullptr), IoError);
}

TEST_F(StaticTest, AChangedMapFileShowsAtTheNextRedraw) {
    DrawStaticParts(m, t, &c);
    QImage map(8, 8, QImage::Format_RGB32);
    map.fill(QColor(200, 0, 0));
    // Rewrites the map file in place as a red 8 by 8 picture.
    ASSERT_TRUE(map.save(QString::fromStdString(mapFile), "BMP"));
    DrawStaticParts(m, t, &c);
    // The map is reloaded from the file: red at its top-left (180, 70), and black at column 190,
    // past its eight columns.
    EXPECT_EQ(c.Pixel(180, 70), Rgb(200, 0, 0));
    EXPECT_EQ(c.Pixel(190, 70), kBlack);
}

TEST_F(StaticTest, StartBackgroundIsBlackWithMapAndBand) {
    // DrawStartBackground takes the already loaded picture; no file is read.
    m.disp.MapPicture = test::SolidPicture(10, 10, Rgb(1, 2, 3));
    DrawStartBackground(m, &c);
    EXPECT_EQ(c.Pixel(10, 10), kBlack);
    EXPECT_EQ(c.Pixel(185, 75), Rgb(1, 2, 3));
    EXPECT_EQ(c.Pixel(100, 300), kBlue);
    // The band stops above row 316, which is left untouched.
    EXPECT_EQ(c.Pixel(100, 316), kGrey);
}

}  // namespace
}  // namespace kravelo
