// Which pixels the canvas's rectangles, lines, polygons and pictures cover.
//
// One set of rules, used both by the drawing (qt/qt_canvas.cpp) and by the
// collision decision that runs without a canvas (view/roadview.cpp), so that
// the two agree pixel for pixel by construction. No Qt here.
//
// Rules (x to the right, y downwards, pixel (x, y) has its centre at
// (x + 0.5, y + 0.5)):
// - Rectangle (x1, y1, x2, y2), corners in any order: the pixels from the
//   smaller to the larger coordinate, the larger one excluded. Its outermost
//   ring of pixels takes the pen, the inside the brush. An empty rectangle
//   paints nothing.
// - Line from P to Q: one pixel per step along the longer axis, the other
//   coordinate rounded (halves upwards); Q itself is left out, so a polyline
//   paints each corner once. A line of length zero paints nothing.
// - Polygon: closed; first filled with the brush (a pixel is inside when its
//   centre lies inside under the even-odd rule), then outlined with the pen
//   by the lines between consecutive points and from the last to the first.
// - Picture: drawn at its own size; a transparent picture leaves out the
//   pixels whose alpha is 0 (its transparent colour, prepared at load).
// Coordinates are clamped to +-2^29 first, so that no extreme value overflows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "formats/picture.h"

namespace kravelo::raster {

using Point = std::pair<int, int>;

// 32-bit pixels 0xFFRRGGBB, row after row, stride in pixels.
struct Surface {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};

void FillRect(Surface& s, int x1, int y1, int x2, int y2, uint32_t pen, uint32_t brush);
void Line(Surface& s, int x0, int y0, int x1, int y1, uint32_t pen);
void Polygon(Surface& s, const Point* pts, std::size_t n, uint32_t pen, uint32_t brush);
void DrawPicture(Surface& s, int x, int y, const Picture& p);

// Point questions with exactly the rules above.
bool LineCovers(int x0, int y0, int x1, int y1, int px, int py);

// What a polygon paints at `count` points of row y: 0 nothing, 1 the brush,
// 2 the pen.
enum Paint : uint8_t { kNone = 0, kBrush = 1, kPen = 2 };
void PolygonOnRow(const Point* pts, std::size_t n, int y, const int* xs, std::size_t count,
                  Paint* out);

// The colour (0xRRGGBB) a picture drawn at (x, y) puts at (px, py), if any.
bool PictureCovers(const Picture& p, int x, int y, int px, int py, uint32_t& rgb);

}  // namespace kravelo::raster
