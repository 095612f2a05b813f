// The canvas on QImage: rectangles, lines, polygons, texts, pictures and
// pixels, and the loading of BMP pictures.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "formats/cp1252.h"
#include "formats/errors.h"
#include "persist/picture_store.h"
#include "qt/qt_canvas.h"
#include "tests/qt/draw_support.h"
#include "tests/support/support.h"
#include "view/raster.h"

namespace kravelo {
namespace {

using test::EnsureGuiApp;

// kPen and kBrush are colours the canvas never starts with, so each probe can tell outline, fill
// and untouched canvas (kGrey) apart.
constexpr uint32_t kPen = Rgb(1, 2, 3), kBrush = Rgb(200, 100, 50), kGrey = kCanvasInitialColor;

// Each test gets its own fresh QtCanvas `c`, so state set by one test never reaches another.
class CanvasTest : public ::testing::Test {
  protected:
    // gtest runs this once for the suite, before the first test's fixture and its canvas member
    // are built.
    static void SetUpTestSuite() { EnsureGuiApp(); }
    QtCanvas c;
};

// The canvas is 800 by 600, so (799, 599) is the last pixel inside it.
TEST_F(CanvasTest, StartsLightGreyWithBlackPenWhiteBrushBlackFont) {
    EXPECT_EQ(c.Pixel(0, 0), kGrey);
    EXPECT_EQ(c.Pixel(799, 599), kGrey);
    EXPECT_EQ(c.Pen(), 0u);
    EXPECT_EQ(c.Brush(), Rgb(255, 255, 255));
    EXPECT_EQ(c.FontColor(), 0u);
    EXPECT_EQ(c.image().width(), 800);
    EXPECT_EQ(c.image().height(), 600);
}

// The probes pin down the rule: the outline lies on columns 10 and 19 and rows 20 and 29, and
// column 20 and row 30 stay untouched. So x2 and y2 are exclusive, and the corners are sorted
// before drawing.
TEST_F(CanvasTest, FillRectOutlinesWithPenFillsWithBrushAndExcludesRightAndBottom) {
    struct Corners {
        int x1, y1, x2, y2;
    };
    // The same rectangle, columns 10..19 and rows 20..29, with its corners in
    // every order.
    for (Corners k : {Corners{10, 20, 20, 30}, Corners{20, 30, 10, 20}, Corners{20, 20, 10, 30},
                      Corners{10, 30, 20, 20}}) {
        // A fresh canvas for each corner order, so pixels drawn for an earlier order cannot
        // satisfy these probes.
        QtCanvas cv;
        cv.SetPen(kPen);
        cv.SetBrush(kBrush);
        cv.FillRect(k.x1, k.y1, k.x2, k.y2);
        SCOPED_TRACE(::testing::Message() << k.x1 << "," << k.y1 << "," << k.x2 << "," << k.y2);
        struct Probe {
            int x, y;
            uint32_t rgb;
        } probes[] = {
            {10, 20, kPen},   {19, 20, kPen},   {10, 29, kPen},   {19, 29, kPen},
            {15, 25, kBrush}, {11, 21, kBrush}, {18, 28, kBrush}, {20, 25, kGrey},
            {15, 30, kGrey},  {9, 25, kGrey},   {15, 19, kGrey},
        };
        for (const Probe& p : probes) EXPECT_EQ(cv.Pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
}

// A zero-width rectangle draws neither outline nor fill. A rectangle spanning the whole int range
// is clipped to the canvas rather than overflowing.
TEST_F(CanvasTest, EmptyAndOffCanvasRectanglesAreSafe) {
    c.SetBrush(kBrush);
    c.FillRect(5, 5, 5, 50);  // no width
    EXPECT_EQ(c.Pixel(5, 10), kGrey);
    c.FillRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);  // everything, clipped
    EXPECT_EQ(c.Pixel(400, 300), kBrush);
    c.FillRect(790, 590, 900, 700);
    // The pen was never set, so the outline uses the default black pen. The corner at (799, 599)
    // is interior fill, because the rectangle's right and bottom edges lie off the canvas.
    EXPECT_EQ(c.Pixel(790, 590), 0u);  // pen black
    EXPECT_EQ(c.Pixel(799, 599), kBrush);
}

// Pen and brush stay set across FillRect calls: (10, 10) is the second rectangle's outline and
// (11, 11) its inside.
TEST_F(CanvasTest, StatePersistsBetweenCalls) {
    c.SetPen(kPen);
    c.SetBrush(kBrush);
    c.FillRect(0, 0, 3, 3);
    c.FillRect(10, 10, 13, 13);
    EXPECT_EQ(c.Pixel(11, 11), kBrush);
    EXPECT_EQ(c.Pixel(10, 10), kPen);
}

TEST_F(CanvasTest, LinesLeaveOutTheirEndPointAndFollowThePen) {
    c.SetPen(kPen);
    c.MoveTo(10, 10);
    c.LineTo(20, 10);
    c.LineTo(20, 15);
    EXPECT_EQ(c.Pixel(10, 10), kPen);
    EXPECT_EQ(c.Pixel(19, 10), kPen);
    // (20, 10) is the first line's left-out end point; it is coloured only because the second line
    // starts there.
    EXPECT_EQ(c.Pixel(20, 10), kPen);  // start of the second line
    EXPECT_EQ(c.Pixel(20, 14), kPen);
    EXPECT_EQ(c.Pixel(20, 15), kGrey);  // the last end point
    // A diagonal: one pixel per column, rows rounded.
    c.MoveTo(100, 100);
    c.LineTo(110, 105);
    for (int x = 100; x < 110; ++x) {
        // Expected row for a slope of 5/10, rounded with halves up. For x = 101: (2*1*5 + 10) / 20
        // = 1, giving row 101. For x = 103: (30 + 10) / 20 = 2, giving row 102.
        int y = 100 + (2 * (x - 100) * 5 + 10) / 20;
        EXPECT_EQ(c.Pixel(x, y), kPen) << x;
    }
}

// Unlike FillRect, the polygon outline covers the far column 200 and the far row 150, and nothing
// beyond them.
TEST_F(CanvasTest, PolygonFillsInsideAndOutlinesWithPen) {
    c.SetPen(kPen);
    c.SetBrush(kBrush);
    c.Polygon({{100, 100}, {200, 100}, {200, 150}, {100, 150}});
    EXPECT_EQ(c.Pixel(150, 125), kBrush);
    EXPECT_EQ(c.Pixel(100, 125), kPen);
    EXPECT_EQ(c.Pixel(200, 125), kPen);  // the outline includes the far edge
    EXPECT_EQ(c.Pixel(150, 150), kPen);
    EXPECT_EQ(c.Pixel(201, 125), kGrey);
    EXPECT_EQ(c.Pixel(150, 151), kGrey);
    // A triangle: the centre of a pixel decides.
    c.Polygon({{300, 300}, {340, 300}, {300, 340}});
    // The hypotenuse runs along x + y = 640: (305, 305) sums to 610 and lies inside, (330, 330)
    // sums to 660 and lies outside.
    EXPECT_EQ(c.Pixel(305, 305), kBrush);
    EXPECT_EQ(c.Pixel(330, 330), kGrey);
}

// The drawing and the point questions of the collision decision must agree
// pixel for pixel, for any polygon, also far off the canvas.
TEST_F(CanvasTest, PolygonPointQuestionsAgreeWithTheDrawing) {
    // A fixed seed, so any failing round can be reproduced.
    std::mt19937 rng(7);
    // `near` reaches a little past each canvas edge, `far` reaches millions of pixels away, and
    // `n` gives 3 to 7 vertices.
    std::uniform_int_distribution<int> near(-100, 900), far(-3000000, 3000000), n(3, 7);
    // The columns sampled include both left and right edges plus some interior columns.
    const int xs[] = {0, 1, 370, 450, 490, 798, 799};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::pair<int, int>> pts;
        const int count = n(rng);
        for (int i = 0; i < count; ++i) {
            // About one vertex in eight takes both coordinates from the far range.
            bool wild = rng() % 8 == 0;
            pts.push_back({wild ? far(rng) : near(rng), wild ? far(rng) : near(rng)});
        }
        QtCanvas cv;
        cv.SetPen(kPen);
        cv.SetBrush(kBrush);
        cv.Polygon(pts);
        for (int y : {0, 250, 315, 500, 599}) {
            raster::Paint paint[7];
            // Asks the raster code for the paint of row y at each of the seven columns in xs.
            raster::PolygonOnRow(pts.data(), pts.size(), y, xs, 7, paint);
            // More than 8 points are not asked for; the first seven are.
            for (int k = 0; k < 7; ++k) {
                // Any paint other than pen or brush means the pixel is left as the canvas started.
                uint32_t want = paint[k] == raster::kPen     ? kPen
                                : paint[k] == raster::kBrush ? kBrush
                                                             : kGrey;
                // ASSERT stops the test at the first mismatch instead of reporting up to 10500
                // failures.
                ASSERT_EQ(cv.Pixel(xs[k], y), want)
                    << "round " << round << " x " << xs[k] << " y " << y;
            }
        }
    }
}

TEST_F(CanvasTest, TextStandsOnAnOpaqueBoxOfTheBrushInTheFontColour) {
    c.SetBrush(Rgb(0, 0, 0));
    c.SetFontColor(Rgb(255, 255, 255));
    c.Text(100, 200, "Bens");
    const int w = c.TextWidth("Bens"), h = c.TextHeight();
    EXPECT_EQ(h, 14);  // rows of text 15 pixels apart do not overlap
    EXPECT_GT(w, 10);
    std::set<uint32_t> colours;
    // Scans the whole text box, exactly TextWidth by TextHeight from the drawing point.
    for (int y = 200; y < 200 + h; ++y)
        for (int x = 100; x < 100 + w; ++x) colours.insert(c.Pixel(x, y));
    // Not antialiased: only the two colours.
    EXPECT_EQ(colours, (std::set<uint32_t>{0u, Rgb(255, 255, 255)}));
    // The box ends just before x + w and y + h and starts exactly at x, so the pixels beyond it
    // stay grey.
    EXPECT_EQ(c.Pixel(100, 200 + h), kGrey);
    EXPECT_EQ(c.Pixel(100 + w, 200), kGrey);
    EXPECT_EQ(c.Pixel(99, 200), kGrey);
}

TEST_F(CanvasTest, TextsAreWindows1252Bytes) {
    // Converted at compile time into Windows-1252 bytes, where ö is the single byte 0xF6.
    static constexpr Cp1252Literal kHojd = "Höjd";
    EXPECT_EQ(kHojd.str(), "H\xF6jd");
    // Draws white text on a black brush on a fresh canvas and copies the top-left 60 by 14 strip,
    // so whole images can be compared.
    auto render = [](const std::string& s) {
        QtCanvas cv;
        cv.SetBrush(0);
        cv.SetFontColor(Rgb(255, 255, 255));
        cv.Text(0, 0, s);
        return cv.image().copy(0, 0, 60, 14);
    };
    EXPECT_EQ(render(kHojd.str()), render("H\xF6jd"));
    // The 0xF6 byte draws a different glyph from plain o, so it is neither dropped nor folded to
    // ASCII.
    EXPECT_NE(render("H\xF6jd"), render("Hojd"));
    // A byte of the 0x80 row is the Windows-1252 character (euro sign), not
    // a control character.
    EXPECT_EQ(Cp1252Char(0x80), U'\u20AC');
    // ö followed by the euro sign, in UTF-8.
    EXPECT_EQ(Cp1252ToUtf8("\xF6\x80"), "\xC3\xB6\xE2\x82\xAC");
}

TEST_F(CanvasTest, ControlCharactersDrawNothing) {
    // A mode letter that no file set is a NUL character: no box of the font.
    auto render = [](const std::string& s) {
        QtCanvas cv;
        cv.SetBrush(0);
        cv.SetFontColor(Rgb(255, 255, 255));
        cv.Text(10, 0, s);
        return cv.image().copy(0, 0, 60, 14);
    };
    // A lone NUL leaves the strip exactly as a blank canvas, without even the brush box.
    EXPECT_EQ(render(std::string(1, '\0')), QtCanvas().image().copy(0, 0, 60, 14));
    // NUL, tab and 0x81, which Windows-1252 leaves undefined, add nothing after "A".
    EXPECT_EQ(render(std::string("A\0\t\x81", 4)), render("A"));
    EXPECT_EQ(c.TextWidth(std::string(1, '\0')), 0);
}

// Text partly beyond any edge is clipped, not skipped: the brush box still reaches both corner
// pixels.
TEST_F(CanvasTest, TextClipsAtTheEdges) {
    c.SetBrush(Rgb(9, 9, 9));
    c.Text(790, 590, "Tid i sekunder");
    c.Text(-20, -5, "Tid i sekunder");
    EXPECT_EQ(c.Pixel(799, 599), Rgb(9, 9, 9));
    EXPECT_EQ(c.Pixel(0, 0), Rgb(9, 9, 9));
}

TEST_F(CanvasTest, PicturesLeaveOutTheirTransparentColour) {
    Picture p = test::SolidPicture(5, 4, Rgb(0, 0, 255), true);
    c.DrawPicture(10, 10, p);
    // (10, 10) is the picture's top-left pixel, which is left out.
    EXPECT_EQ(c.Pixel(10, 10), kGrey);  // the transparent frame
    EXPECT_EQ(c.Pixel(11, 11), Rgb(0, 0, 255));
    p.Transparent = false;
    // Clearing the flag and setting every alpha byte to 0xFF makes the whole picture opaque. Drawn
    // at (-2, -1), its pixel (2, 1) lands on canvas (0, 0).
    for (auto& v : p.Pixels) v |= 0xFF000000u;
    c.DrawPicture(-2, -1, p);  // partly off the canvas
    EXPECT_EQ(c.Pixel(0, 0), Rgb(0, 0, 255));
    Picture broken = p;
    broken.Pixels.resize(3);  // fewer pixels than its size says: nothing drawn
    c.DrawPicture(100, 100, broken);
    EXPECT_EQ(c.Pixel(100, 100), kGrey);
}

TEST_F(CanvasTest, PixelsOutsideReadBlackAndWritesAreIgnored) {
    c.SetPixel(-1, 0, Rgb(1, 1, 1));
    c.SetPixel(800, 0, Rgb(1, 1, 1));
    EXPECT_EQ(c.Pixel(-1, 0), 0u);
    // Reads at x = -1 and at row 600, one past the last row, both return 0.
    EXPECT_EQ(c.Pixel(0, 600), 0u);
    c.SetPixel(3, 4, Rgb(7, 8, 9));
    EXPECT_EQ(c.Pixel(3, 4), Rgb(7, 8, 9));
}

// ------------------------------------------------------------ LoadPicture

std::string Fixture(const char* name) {
    // Fixtures live in the source tree under tests/data/draw.
    return (test::SourceDir() / "tests" / "data" / "draw" / name).string();
}

TEST(LoadPicture, ReadsA24BitBmpRowByRowFromTheTop) {
    Picture p = LoadPicture(Fixture("small4x3.bmp"), false);
    ASSERT_EQ(p.Width, 4);
    ASSERT_EQ(p.Height, 3);
    EXPECT_FALSE(p.Transparent);
    // Pixels are stored top row first, as 0xAARRGGBB with opaque alpha. Index = row * 4 + column,
    // so index 4 is row 1, column 0, and index 8 is the bottom-left pixel.
    EXPECT_EQ(p.Pixels[0], 0xFFFF0000u);
    EXPECT_EQ(p.Pixels[2], 0xFF0000FFu);
    EXPECT_EQ(p.Pixels[4], 0xFF010203u);
    EXPECT_EQ(p.Pixels[8], 0xFFFF00FFu);  // bottom-left, opaque when not transparent
}

TEST(LoadPicture, TransparentPictureLeavesOutTheBottomLeftColourEverywhere) {
    Picture p = LoadPicture(Fixture("small4x3.bmp"), true);
    EXPECT_TRUE(p.Transparent);
    // The bottom-left pixel (index 8) supplies the transparent colour.
    EXPECT_EQ(p.TransparentColor, Rgb(255, 0, 255));
    EXPECT_EQ(p.Pixels[8] >> 24, 0u);      // bottom-left
    EXPECT_EQ(p.Pixels[3] >> 24, 0u);      // the same colour at the top right
    // 0xFE00FF differs from the transparent colour by one in red; only exact matches get alpha 0.
    EXPECT_EQ(p.Pixels[11], 0xFFFE00FFu);  // a near colour stays
    EXPECT_EQ(p.Pixels[10], 0xFF008000u);
}

TEST(LoadPicture, PathsInTheSettingsFormAreOpened) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "bilar");
    std::filesystem::copy_file(Fixture("small4x3.bmp"), dir.path() / "bilar" / "x.bmp");
    // The path uses backslash separators and is still opened.
    Picture p = LoadPicture(dir.path().string() + "\\bilar\\x.bmp", false);
    EXPECT_EQ(p.Width, 4);
}

TEST(LoadPicture, FailuresNameTheFile) {
    test::TempDir dir;
    const std::string missing = dir.file("MOT3.BMP");
    const std::string notBmp = dir.write("Vgrad.BMP", "this is no picture");
    struct Case {
        std::string path;
        const char* problem;
    };
    // One path names no file at all; the other names a file holding plain text.
    for (const Case& k : {Case{missing, "finns inte"}, Case{notBmp, "BMP"}}) {
        try {
            LoadPicture(k.path, true);
            // Reached only when LoadPicture returns instead of throwing.
            ADD_FAILURE() << k.path;
        } catch (const IoError& e) {
            // The error carries exactly the path asked for, and its message names the problem.
            EXPECT_EQ(e.file(), k.path);
            EXPECT_NE(std::string(e.what()).find(k.problem), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kravelo
