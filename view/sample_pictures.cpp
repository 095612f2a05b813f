// The pictures of the sample start folder (see sample_pictures.h).
#include "view/sample_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "formats/bmp.h"
#include "formats/errors.h"
#include "formats/file_write.h"
#include "formats/table_lookup.h"
#include "persist/files.h"
#include "sim/state.h"
#include "sim/step.h"
#include "view/raster.h"

namespace kravelo {
namespace {

// ------------------------------------------------------------ pixel font
// A 5 x 10 cell: capitals and figures on rows 1 to 7 (baseline row 7),
// small letters with their x-height on rows 3 to 7 and descenders on rows 8
// and 9, accents on rows 0 to 2. Each glyph lists its rows from `top` down,
// separated by blanks; '#' is ink.
struct GlyphDef {
    char32_t c;
    int top;
    // Rows are separated by single spaces. Every other character takes one column, and only '#' is
    // ink, so a glyph can run below row 7: 'j' starts at row 1 and has nine rows, ending on row 9.
    const char* rows;
};

// Searched from the top by FindGlyph. A character with no entry, including the space, draws
// nothing but still takes a full advance in DrawText.
constexpr GlyphDef kGlyphs[] = {
    {U'0', 1, ".###. #...# #..## #.#.# ##..# #...# .###."},
    {U'1', 1, "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {U'2', 1, ".###. #...# ....# ...#. ..#.. .#... #####"},
    {U'3', 1, "##### ...#. ..#.. ...#. ....# #...# .###."},
    {U'4', 1, "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    {U'5', 1, "##### #.... ####. ....# ....# #...# .###."},
    {U'6', 1, "..##. .#... #.... ####. #...# #...# .###."},
    {U'7', 1, "##### ....# ...#. ..#.. .#... .#... .#..."},
    {U'8', 1, ".###. #...# #...# .###. #...# #...# .###."},
    {U'9', 1, ".###. #...# #...# .#### ....# ...#. .##.."},
    {U'A', 1, ".###. #...# #...# ##### #...# #...# #...#"},
    {U'B', 1, "####. #...# #...# ####. #...# #...# ####."},
    {U'C', 1, ".###. #...# #.... #.... #.... #...# .###."},
    {U'D', 1, "####. #...# #...# #...# #...# #...# ####."},
    {U'E', 1, "##### #.... #.... ####. #.... #.... #####"},
    {U'F', 1, "##### #.... #.... ####. #.... #.... #...."},
    {U'G', 1, ".###. #...# #.... #.### #...# #...# .####"},
    {U'H', 1, "#...# #...# #...# ##### #...# #...# #...#"},
    {U'I', 1, ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {U'J', 1, "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    {U'K', 1, "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {U'L', 1, "#.... #.... #.... #.... #.... #.... #####"},
    {U'M', 1, "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {U'N', 1, "#...# #...# ##..# #.#.# #..## #...# #...#"},
    {U'O', 1, ".###. #...# #...# #...# #...# #...# .###."},
    {U'P', 1, "####. #...# #...# ####. #.... #.... #...."},
    {U'Q', 1, ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {U'R', 1, "####. #...# #...# ####. #.#.. #..#. #...#"},
    {U'S', 1, ".#### #.... #.... .###. ....# ....# ####."},
    {U'T', 1, "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {U'U', 1, "#...# #...# #...# #...# #...# #...# .###."},
    {U'V', 1, "#...# #...# #...# #...# #...# .#.#. ..#.."},
    {U'W', 1, "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {U'X', 1, "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    {U'Y', 1, "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.."},
    {U'Z', 1, "##### ....# ...#. ..#.. .#... #.... #####"},
    {U'a', 3, ".###. ....# .#### #...# .####"},
    {U'b', 1, "#.... #.... #.##. ##..# #...# #...# ####."},
    {U'c', 3, ".###. #.... #.... #...# .###."},
    {U'd', 1, "....# ....# .##.# #..## #...# #...# .####"},
    {U'e', 3, ".###. #...# ##### #.... .###."},
    {U'f', 1, "..##. .#..# .#... ###.. .#... .#... .#..."},
    {U'g', 3, ".#### #...# #...# #...# .#### ....# .###."},
    {U'h', 1, "#.... #.... #.##. ##..# #...# #...# #...#"},
    {U'i', 1, "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    {U'j', 1, "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##.."},
    {U'k', 1, "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    {U'l', 1, ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {U'm', 3, "##.#. #.#.# #.#.# #...# #...#"},
    {U'n', 3, "#.##. ##..# #...# #...# #...#"},
    {U'o', 3, ".###. #...# #...# #...# .###."},
    {U'p', 3, "####. #...# #...# #...# ####. #.... #...."},
    {U'q', 3, ".#### #...# #...# #...# .#### ....# ....#"},
    {U'r', 3, "#.##. ##..# #.... #.... #...."},
    {U's', 3, ".#### #.... .###. ....# ####."},
    {U't', 1, ".#... .#... ###.. .#... .#... .#..# ..##."},
    {U'u', 3, "#...# #...# #...# #..## .##.#"},
    {U'v', 3, "#...# #...# #...# .#.#. ..#.."},
    {U'w', 3, "#...# #...# #.#.# #.#.# .#.#."},
    {U'x', 3, "#...# .#.#. ..#.. .#.#. #...#"},
    {U'y', 3, "#...# #...# #...# #...# .#### ....# .###."},
    {U'z', 3, "##### ...#. ..#.. .#... #####"},
    {U'\u00e5', 0, "..#.. .#.#. ..#.. .###. ....# .#### #...# .####"},  // å
    {U'\u00e4', 1, ".#.#. ..... .###. ....# .#### #...# .####"},        // ä
    {U'\u00f6', 1, ".#.#. ..... .###. #...# #...# #...# .###."},        // ö
    {U'-', 4, ".###."},
    {U'.', 7, "..#.."},
    {U'%', 1, "##..# ##.#. ...#. ..#.. .#... .#.## #..##"},
};

// TextWidth counts this advance for every character but the last, so a text's measured width
// leaves out its final blank column.
constexpr int kAdvance = 6;  // a glyph is 5 pixels wide, then a blank column

// Returns the first entry for the code point, or nullptr, which DrawText treats as an empty cell.
const GlyphDef* FindGlyph(char32_t c) {
    for (const GlyphDef& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// UTF-8 to code points (the texts here are the program's own).
std::vector<char32_t> CodePoints(std::string_view s) {
    // Only one-byte and two-byte sequences are decoded. The continuation byte is masked, not
    // checked. For example, "ö" is 0xC3 0xB6, which gives (0x03 << 6) | 0x36 = 0xF6.
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out.push_back(b);
            i += 1;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
            out.push_back(static_cast<char32_t>(((b & 0x1F) << 6) |
                                                (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
            i += 2;
        } else {
            out.push_back(U'?');
            i += 1;
        }
    }
    return out;
}

// ------------------------------------------------------------ raster
// Integer rules only: a pixel belongs to a shape when its centre does.
// Rectangles follow the canvas's rules (view/raster.h); the polygons and
// ellipses here have corners and centres between pixels.

using Rgb32 = uint32_t;  // 0xFFRRGGBB

// A picture of w x h pixels of one colour.
Picture Blank(int w, int h, Rgb32 c) {
    Picture p;
    p.Width = w;
    p.Height = h;
    // Pixels are row-major, so (x, y) is at y * Width + x.
    p.Pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), c);
    return p;
}

void Put(Picture& img, int x, int y, Rgb32 c) {
    // Pixels outside the picture are dropped silently, so polygons, ellipses and text may overhang
    // the edges.
    if (x >= 0 && y >= 0 && x < img.Width && y < img.Height)
        img.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.Width) +
                   static_cast<std::size_t>(x)] = c;
}

// Right and bottom edges exclusive; nothing when x1 <= x0 or y1 <= y0.
void FillRect(Picture& img, int x0, int y0, int x1, int y1, Rgb32 c) {
    // The empty check keeps &Pixels[0] from being taken on a picture with no pixels. The surface's
    // stride is the picture width.
    if (x0 >= x1 || y0 >= y1 || img.Empty()) return;
    raster::Surface s{&img.Pixels[0], img.Width, img.Height, img.Width};
    raster::FillRect(s, x0, y0, x1, y1, c, c);
}

struct Pt {
    // These are pixel coordinates that may be fractional. The centre of pixel (x, y) is at (x +
    // 0.5, y + 0.5).
    double x, y;
};

// Even-odd fill at pixel centres.
void FillPolygon(Picture& img, const std::vector<Pt>& p, Rgb32 c) {
    // Two points or fewer enclose no area, so nothing is filled.
    if (p.size() < 3) return;
    double minY = p[0].y, maxY = p[0].y;
    for (const Pt& q : p) minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
    // Scan rows come from the points' vertical extent, clipped to the picture. Rows at the ends
    // that the shape does not reach find no crossings at their centres.
    const int yStart = std::max(0, static_cast<int>(std::floor(minY)));
    const int yEnd = std::min(img.Height - 1, static_cast<int>(std::ceil(maxY)));
    std::vector<double> xs;
    for (int y = yStart; y <= yEnd; ++y) {
        const double yc = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Pt& a = p[i];
            const Pt& b = p[(i + 1) % p.size()];
            // The test is half-open: an edge counts when the row centre lies in [lower y, upper
            // y). A horizontal edge therefore never counts, which keeps the division below from
            // being by zero. A vertex shared by two edges is counted once, not twice.
            if ((a.y <= yc && yc < b.y) || (b.y <= yc && yc < a.y))
                xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // The sorted crossings are taken in pairs, and only the span inside each pair is filled;
        // this is the even-odd rule.
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // This gives the first pixel whose centre is not left of the crossing. For crossings
            // 10.2 and 13.7, xa = ceil(9.7) = 10 and xb = ceil(13.2) = 14, so pixels 10 to 13 are
            // filled, with centres from 10.5 to 13.5.
            const int xa = static_cast<int>(std::ceil(xs[i] - 0.5));
            const int xb = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
            for (int x = xa; x < xb; ++x) Put(img, x, y, c);
        }
    }
}

void FillEllipse(Picture& img, double cx, double cy, double rx, double ry, Rgb32 c) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
         ++y)
        for (int x = static_cast<int>(std::floor(cx - rx));
             x <= static_cast<int>(std::ceil(cx + rx)); ++x) {
            // A pixel is drawn when its centre is on or inside the ellipse. With the centre at
            // (10, 10) and both radii 2, pixel (11, 9) gives 0.75² + 0.25² = 0.625, so it is
            // drawn.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) Put(img, x, y, c);
        }
}

// Both ends included.
void HLine(Picture& img, int x0, int x1, int y, Rgb32 c) {
    // The inclusive end x1 becomes FillRect's exclusive end x1 + 1.
    FillRect(img, x0, y, x1 + 1, y + 1, c);
}
void VLine(Picture& img, int x, int y0, int y1, Rgb32 c) {
    // The two ends may come in either order.
    FillRect(img, x, std::min(y0, y1), x + 1, std::max(y0, y1) + 1, c);
}

int TextWidth(std::string_view utf8, int scale) {
    const int n = static_cast<int>(CodePoints(utf8).size());
    // For example, "rpm" at scale 1 is 3 * 6 - 1 = 17 pixels wide, and "Kravelo" at scale 9 is 41
    // * 9 = 369.
    return n == 0 ? 0 : (n * kAdvance - 1) * scale;
}

// Text with its cell's top-left corner at (x, y); only the ink is drawn.
void DrawText(Picture& img, int x, int y, std::string_view utf8, int scale, Rgb32 c) {
    // Each '#' becomes a block of scale × scale pixels. A glyph's top row moves it down inside the
    // cell, so small letters sit on the same baseline as capitals.
    for (char32_t ch : CodePoints(utf8)) {
        if (const GlyphDef* g = FindGlyph(ch)) {
            int row = g->top, col = 0;
            for (const char* r = g->rows; *r; ++r) {
                if (*r == ' ') {
                    ++row;
                    col = 0;
                    continue;
                }
                if (*r == '#')
                    FillRect(img, x + col * scale, y + row * scale, x + (col + 1) * scale,
                             y + (row + 1) * scale, c);
                ++col;
            }
        }
        x += kAdvance * scale;
    }
}

// ------------------------------------------------------------ car front
struct CarColours {
    // The seven colours of DrawCarFront's parts, in the order the struct aggregates take them.
    Rgb32 body, glass, lamp, grille, tyre, bumper, plate;
};

// A small car seen from the front in the box (x, y, w, h): cabin with the
// windscreen on top, body with lamps and grille, bumper, tyres at the bottom
// corners (the box's bottom-left pixel stays untouched).
void DrawCarFront(Picture& img, double x, double y, double w, double h, const CarColours& k) {
    // P maps (u, v) fractions of the box to pixels. Box draws an axis-aligned rectangle as a
    // polygon, so fractional edges follow the pixel-centre rule.
    auto P = [&](double u, double v) { return Pt{x + u * w, y + v * h}; };
    auto Box = [&](double u0, double v0, double u1, double v1, Rgb32 c) {
        FillPolygon(img, {P(u0, v0), P(u1, v0), P(u1, v1), P(u0, v1)}, c);
    };
    // Later fills paint over earlier ones. The tyres come first, and the lower body then covers
    // their tops, so only their lower parts show.
    Box(0.07, 0.80, 0.24, 1.0, k.tyre);
    Box(0.76, 0.80, 0.93, 1.0, k.tyre);
    FillPolygon(img, {P(0.24, 0.0), P(0.76, 0.0), P(0.91, 0.42), P(0.09, 0.42)}, k.body);
    // The lower body keeps its corners cut in from u 0 and v 0.84 to 0.88, and the tyres start at
    // u 0.07. This is what leaves the box's bottom-left pixel as background.
    FillPolygon(img,
                {P(0.03, 0.40), P(0.97, 0.40), P(1.0, 0.47), P(1.0, 0.84), P(0.97, 0.88),
                 P(0.03, 0.88), P(0.0, 0.84), P(0.0, 0.47)},
                k.body);
    FillPolygon(img, {P(0.0, 0.30), P(0.10, 0.30), P(0.10, 0.39), P(0.02, 0.39)}, k.body);
    FillPolygon(img, {P(0.90, 0.30), P(1.0, 0.30), P(0.98, 0.39), P(0.90, 0.39)}, k.body);
    // The windscreen is drawn after the cabin, and the lamps and grille after the body, so they
    // lie on top.
    FillPolygon(img, {P(0.29, 0.07), P(0.71, 0.07), P(0.83, 0.37), P(0.17, 0.37)}, k.glass);
    FillPolygon(img, {P(0.05, 0.50), P(0.25, 0.51), P(0.24, 0.61), P(0.06, 0.60)}, k.lamp);
    FillPolygon(img, {P(0.75, 0.51), P(0.95, 0.50), P(0.94, 0.60), P(0.76, 0.61)}, k.lamp);
    Box(0.33, 0.52, 0.67, 0.64, k.grille);
    Box(0.02, 0.72, 0.98, 0.79, k.bumper);
    // The plate comes after the bumper and overlaps it, so it is drawn over it.
    Box(0.40, 0.73, 0.60, 0.80, k.plate);
}

// ------------------------------------------------------------ map colours
// Efficiency bands (lower bounds in %) from the lowest to the best, with
// their colours: dark blue through green and yellow to dark red.
constexpr std::array<double, 10> kBandFloor = {10, 15, 20, 25, 28, 30, 32, 33, 34, 35};
// There is one more colour than there are floors: band b, from 0 to 10, takes colour b.
constexpr std::array<Rgb32, 11> kBandColour = {0xFF101860, 0xFF1830A8, 0xFF2060E0, 0xFF10A0C0,
                                               0xFF20B070, 0xFF70C830, 0xFFC8D820, 0xFFF0C000,
                                               0xFFF08000, 0xFFE03010, 0xFFA00818};
constexpr Rgb32 kIsoLine = 0xFF000000;
constexpr Rgb32 kAxis = 0xFFFFFFFF;
constexpr Rgb32 kFigures = 0xFFD0D0D0;

// Counts the floors at or below the efficiency. 31 % passes 10, 15, 20, 25, 28 and 30, which gives
// band 6. Anything under 10, or NaN, gives band 0.
int Band(double efficiency) {
    int b = 0;
    while (b < static_cast<int>(kBandFloor.size()) && efficiency >= kBandFloor[b]) ++b;
    return b;
}

std::string Figure(int v) {
    return std::to_string(v);
}

}  // namespace

double MapTorqueAxisMax(const std::string& engineTable, double maxEngineRpm) {
    // The program's own search, as the bracket that applies settings runs it.
    Model m;
    // A fresh Model is given the table and speed before MapPointStage runs, and only its
    // TorqueAxisMax is read afterwards.
    AttachFiles(m);
    m.cfg.Tforb = engineTable;
    m.cfg.MaxEngineRpm = maxEngineRpm;
    m.cfg.ConstantsChanged = 1;
    MapPointStage(m);
    return m.sim.TorqueAxisMax;
}

Picture DrawEfficiencyMap(const std::string& engineTable, double maxEngineRpm) {
    // Beyond these the columns cannot be counted (none below 0 rpm).
    if (!(maxEngineRpm >= 0 && maxEngineRpm <= kMapMaxEngineRpm)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Kan inte rita kartan: högsta varvtalet ska vara ett tal från 0 till %.0f, "
                      "inte %g",
                      kMapMaxEngineRpm, maxEngineRpm);
        // snprintf cuts the message off at 159 bytes if it would be longer.
        throw std::invalid_argument(text);
    }
    const double axisMax = MapTorqueAxisMax(engineTable, maxEngineRpm);
    // The axis maximum is 200 rows above the zero row. For example, axisMax 300 gives 1.5 Nm per
    // row.
    const double scale = axisMax / 200.0;  // Nm per row
    // At 6500 rpm this is 38 + 325 = 363. The key column is then 379, and the width is max(420,
    // 419) = 420.
    const int lastColumn = kMapZeroRpmColumn + static_cast<int>(maxEngineRpm / kMapRpmPerColumn);
    const int keyColumn = lastColumn + 16;
    const int width = std::max(420, keyColumn + 40);

    Picture img = Blank(width, kMapHeight, 0xFF000000);

    // Bands: every pixel stands for the operating points that the program
    // marks on it (engine speed / 20 and 200 - torque / scale, truncated), and
    // takes the colour of the efficiency at its centre.
    const int columns = lastColumn - kMapZeroRpmColumn + 1;
    // The grid holds columns one after another, each with rows 0 to 183. A value of -1 marks a
    // pixel above the full-load torque, or one that was never reached.
    std::vector<int> band(static_cast<std::size_t>(columns) * kMapZeroTorqueRow, -1);
    std::vector<int> fullLoadRow(static_cast<std::size_t>(columns), kMapZeroTorqueRow);
    TableCache lookups;  // the step's own (cached) lookups
    for (int i = 0; i < columns; ++i) {
        // The lookup uses the column's centre speed, capped at the highest speed. At 6500 rpm the
        // last column, i = 325, asks for 6500 instead of 6510.
        const double rpm = std::min(maxEngineRpm, (i + 0.5) * kMapRpmPerColumn);
        const double full = TABR1(lookups, engineTable, "1", 'i', 1, rpm);
        // The full-load torque is converted to a row counted from the picture's top, which is 16
        // rows below the axis top, and clamped to 0 to 184. For example, 200 Nm at 1.5 Nm per row
        // gives 133 - 16 = 117.
        fullLoadRow[i] =
            std::clamp(static_cast<int>(200.0 - full / scale) - 16, 0, kMapZeroTorqueRow);
        // Walks up from the row just above zero torque, using the torque at each row's centre. It
        // stops at the first row above full load, so everything higher keeps -1.
        for (int row = kMapZeroTorqueRow - 1; row >= 0; --row) {
            const double torque = (kMapZeroTorqueRow - row - 0.5) * scale;
            if (torque > full) break;
            const double e = TABR2(lookups, engineTable, "2", 'i', rpm, torque, 'i');
            band[static_cast<std::size_t>(i) * kMapZeroTorqueRow + row] = Band(e);
        }
    }
    // Positions outside the grid also read as -1.
    auto bandAt = [&](int i, int row) {
        if (i < 0 || i >= columns || row < 0 || row >= kMapZeroTorqueRow) return -1;
        return band[static_cast<std::size_t>(i) * kMapZeroTorqueRow + row];
    };
    for (int i = 0; i < columns; ++i)
        for (int row = 0; row < kMapZeroTorqueRow; ++row) {
            const int b = bandAt(i, row);
            if (b < 0) continue;
            const int right = bandAt(i + 1, row), below = bandAt(i, row + 1);
            // A pixel becomes iso-line when its right or lower neighbour is a valid band of
            // another colour. Neighbours of -1 never make a line, so the edge at full load is left
            // to the white curve.
            const bool iso = (right >= 0 && right != b) || (below >= 0 && below != b);
            Put(img, kMapZeroRpmColumn + i, row, iso ? kIsoLine : kBandColour[b]);
        }

    // The full-load curve, joined from column to column.
    for (int i = 0; i < columns; ++i) {
        const int x = kMapZeroRpmColumn + i;
        // Each column's vertical segment reaches back to the previous column's row, so a steep
        // curve stays connected. The first column has nothing before it and draws a single pixel.
        const int prev = i > 0 ? fullLoadRow[i - 1] : fullLoadRow[i];
        VLine(img, x, std::min(prev, fullLoadRow[i]), std::max(prev, fullLoadRow[i]), kAxis);
    }
    // The highest engine speed, dashed.
    for (int y = fullLoadRow[columns - 1]; y < kMapZeroTorqueRow; y += 4)
        VLine(img, lastColumn + 1, y, std::min(y + 1, kMapZeroTorqueRow - 1), kFigures);

    // Axes, ticks and figures.
    HLine(img, kMapZeroRpmColumn, lastColumn + 8, kMapZeroTorqueRow, kAxis);
    // The torque axis runs from row 0 down to the zero row, where it meets the rpm axis.
    VLine(img, kMapZeroRpmColumn, 0, kMapZeroTorqueRow, kAxis);
    // There is a tick every 500 rpm, at x = 38 + rpm / 20; for example, 1000 rpm is at column 88.
    // Only the ticks at whole thousands are 4 rows long and get a centred figure.
    for (int rpm = 500; rpm <= maxEngineRpm; rpm += 500) {
        const int x = kMapZeroRpmColumn + rpm / kMapRpmPerColumn;
        const bool major = rpm % 1000 == 0;
        VLine(img, x, kMapZeroTorqueRow + 1, kMapZeroTorqueRow + (major ? 4 : 2), kAxis);
        if (major) {
            const std::string f = Figure(rpm);
            DrawText(img, x - TextWidth(f, 1) / 2, kMapZeroTorqueRow + 5, f, 1, kFigures);
        }
    }
    DrawText(img, lastColumn + 10, kMapZeroTorqueRow + 5, "rpm", 1, kFigures);
    // The tick step grows with the axis: a maximum of 250 steps by 50, 450 by 100 and 800 by 200.
    const int step = axisMax <= 300 ? 50 : axisMax <= 600 ? 100 : 200;
    for (int t = step; t < axisMax; t += step) {
        // For example, axisMax 300 gives a tick for 250 Nm at row 184 - 166 = 18. Ticks stop once
        // they would be less than 8 rows from the top.
        const int y = kMapZeroTorqueRow - static_cast<int>(t / scale);
        if (y < 8) break;
        HLine(img, kMapZeroRpmColumn - 4, kMapZeroRpmColumn - 1, y, kAxis);
        const std::string f = Figure(t);
        // The figure is right-aligned so that it ends 6 pixels left of the axis.
        DrawText(img, kMapZeroRpmColumn - 6 - TextWidth(f, 1), y - 5, f, 1, kFigures);
    }
    DrawText(img, kMapZeroRpmColumn + 12, 2, "Nm", 1, kFigures);

    // Colour key: the best band at the top.
    DrawText(img, keyColumn, 8, "%", 1, kFigures);
    const int nBands = static_cast<int>(kBandColour.size());
    // Slot k runs down from y = 22 in steps of 14 pixels, starting with the best band. Band b is
    // labelled with its floor, kBandFloor[b - 1], so band 10 reads "35". Band 0 has no floor and
    // gets no label.
    for (int b = nBands - 1, k = 0; b >= 0; --b, ++k) {
        const int y = 22 + 14 * k;
        FillRect(img, keyColumn, y, keyColumn + 10, y + 10, kBandColour[b]);
        if (b > 0)
            DrawText(img, keyColumn + 14, y + 1, Figure(static_cast<int>(kBandFloor[b - 1])), 1,
                     kFigures);
    }
    return img;
}

Picture DrawOncomingCar(int n) {
    static constexpr int kWidth[4] = {40, 60, 80, 120};
    // n is clamped to 1 to 4. The height is 85 % of the width, so the pictures are 40 × 34, 60 ×
    // 51, 80 × 68 and 120 × 102.
    const int w = kWidth[std::clamp(n, 1, 4) - 1];
    const int h = w * 85 / 100;
    // Left out when drawn: the bottom-left pixel's colour.
    Picture img = Blank(w, h, 0xFFFF00FF);
    // The body and bumper share pure blue.
    const CarColours k{0xFF0000FF, 0xFF9AB8C8, 0xFFFFF4C0, 0xFF303030,
                       0xFF101010, 0xFF0000FF, 0xFFF0F0F0};
    DrawCarFront(img, 0, 0, w, h, k);
    return img;
}

Picture DrawStartPicture() {
    // Every fill uses one of these standard colours without blending. This keeps the picture
    // within the 16 colours of the EncodeBmp4 it is written with.
    const auto& k16 = kBmpStandardColours;
    const Rgb32 black = k16[0], green = k16[2], navy = k16[4], teal = k16[6], silver = k16[7],
                grey = k16[8], yellow = k16[11], blue = k16[12], white = k16[15];
    Picture img = Blank(640, 480, blue);

    // Fields and a road running towards the viewer.
    FillRect(img, 0, 250, 640, 440, green);
    // The road is 40 pixels wide at the horizon, row 250, and 540 pixels wide at row 440.
    FillPolygon(img, {{300, 250}, {340, 250}, {590, 440}, {50, 440}}, grey);
    for (int k = 0; k < 6; ++k) {
        // There are six centre dashes, 32 rows apart and 14 rows tall. Their half-width grows one
        // pixel for every 40 rows below the horizon: the first runs from 1.1 at row 254 to 1.45 at
        // row 268.
        const double y0 = 254 + k * 32, y1 = y0 + 14;
        const double w0 = 1 + (y0 - 250) / 40.0, w1 = 1 + (y1 - 250) / 40.0;
        FillPolygon(img, {{320 - w0, y0}, {320 + w0, y0}, {320 + w1, y1}, {320 - w1, y1}}, white);
    }

    // The title, with a shadow, and the subtitle.
    const std::string title = "Kravelo";
    const int titleScale = 9;
    // (640 - 369) / 2 = 135 in integer division.
    const int tx = (640 - TextWidth(title, titleScale)) / 2;
    // The shadow, 5 pixels down and right, is drawn first so that the yellow title covers all but
    // its offset edge.
    DrawText(img, tx + 5, 20 + 5, title, titleScale, navy);
    DrawText(img, tx, 20, title, titleScale, yellow);
    const std::string subtitle = "Ett simuleringsprogram för bilkörning";
    // TextWidth counts code points, so the 'ö' in the subtitle takes one cell, the same as in
    // DrawText.
    DrawText(img, (640 - TextWidth(subtitle, 2)) / 2, 128, subtitle, 2, white);

    // A yellow car coming down the road.
    const CarColours k{yellow, teal, white, black, black, silver, white};
    // The car's box is 250 × 212, centred on x = 320, and ends at row 422, inside the field.
    DrawCarFront(img, 320 - 125, 210, 250, 212, k);
    // The round yellow lamps sit at the centres of the car front's lamp polygons, u 0.15 and 0.85
    // and v 0.555, and are drawn over them.
    FillEllipse(img, 320 - 125 + 0.15 * 250, 210 + 0.555 * 212, 9, 8, yellow);
    FillEllipse(img, 320 + 125 - 0.15 * 250, 210 + 0.555 * 212, 9, 8, yellow);

    const std::string prompt = "Tryck på START för att fortsätta";
    DrawText(img, 12, 452, prompt, 2, yellow);
    const std::string maker = "Kravelo-projektet";
    // Right-aligned so that the text ends 12 pixels from the right edge.
    DrawText(img, 640 - 12 - TextWidth(maker, 2), 452, maker, 2, white);
    return img;
}

namespace {

// The whole file, written anew; false after the message on stderr.
bool WritePicture(const std::string& path, const std::string& bytes) {
    // Only IoError is caught; any other exception leaves this function.
    try {
        WriteWholeFile(path, bytes);
        return true;
    } catch (const IoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

}  // namespace

bool WriteSamplePictures(const std::string& outDir) {
    // An empty folder means the current directory.
    const std::string dir = outDir.empty() ? std::string(".") : outDir;
    for (int n = 1; n <= 4; ++n) {
        const std::string path = dir + "/MOT" + std::to_string(n) + ".BMP";
        // The car pictures are written in 24-bit colour. The first failure stops the run, and
        // files already written stay.
        if (!WritePicture(path, EncodeBmp24(DrawOncomingCar(n)))) return false;
    }
    const std::string start = dir + "/START.BMP";
    return WritePicture(start, EncodeBmp4(DrawStartPicture()));
}

bool DrawMapTool(const std::string& carFolder, const std::string& outBmp, double maxEngineRpm,
                 const std::string& engineTable) {
    // An empty car folder means the current directory.
    const std::string table =
        (carFolder.empty() ? std::string(".") : carFolder) + "/" + engineTable;
    Picture img;
    // On any of the three caught errors, the message goes to stderr and nothing is written. Other
    // exceptions propagate.
    try {
        img = DrawEfficiencyMap(table, maxEngineRpm);
    } catch (const IoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    } catch (const TableLookupFailed& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return WritePicture(outBmp, EncodeBmp24(img));
}

}  // namespace kravelo
