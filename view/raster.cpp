/*
 * Computes the pixels that rectangles, lines, polygons and pictures paint on a 32-bit surface, and
 * answers point questions about them. The drawing calls and the point questions go through the
 * same helpers: LineClamped and LineCoversClamped step a line the same way with RoundDiv, and
 * Polygon and PolygonOnRow take their fill columns from the same Crossings. A question therefore
 * gets exactly what the drawing would paint there. Every coordinate is first clamped with Clamp
 * and the arithmetic runs in int64_t, and every write goes through Put or Span, which drop
 * anything outside the surface.
 */
#include "view/raster.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kravelo::raster {
namespace {

// At 2^29, a line's step index and its delta each stay below 2^30, so a product such as i * dy
// stays below 2^60 and cannot overflow int64_t.
constexpr int64_t kLimit = int64_t{1} << 29;

int64_t Clamp(int v) {
    return std::clamp<int64_t>(v, -kLimit, kLimit);
}

struct P64 {
    int64_t x, y;
};

P64 At(const Point* pts, std::size_t i) {
    return {Clamp(pts[i].first), Clamp(pts[i].second)};
}

// n / d rounded, halves upwards (d > 0).
int64_t RoundDiv(int64_t n, int64_t d) {
    // Computes floor((2n + d) / 2d) = floor(n/d + 1/2). Example: n = -3, d = 4 gives a = -2, b =
    // 8; truncation yields 0, and the negative remainder lowers it to -1, which is -0.75 rounded.
    // With n = 3, d = 2 the result is 2, so 1.5 rounds upwards.
    int64_t a = 2 * n + d, b = 2 * d;
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

// Drops whatever alpha came in and makes the pixel fully opaque.
uint32_t Opaque(uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFFFFFu);
}

void Put(Surface& s, int64_t x, int64_t y, uint32_t v) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height)
        s.pixels[static_cast<std::size_t>(y) * s.stride + static_cast<std::size_t>(x)] = v;
}

void Span(Surface& s, int64_t y, int64_t xa, int64_t xb, uint32_t v) {  // [xa, xb)
    if (y < 0 || y >= s.height) return;
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, s.width);
    if (xa >= xb) return;
    uint32_t* row = s.pixels + static_cast<std::size_t>(y) * s.stride;
    std::fill(row + xa, row + xb, v);
}

void LineClamped(Surface& s, P64 a, P64 b, uint32_t v) {
    int64_t dx = b.x - a.x, dy = b.y - a.y;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return;
    // Only the steps whose major coordinate falls inside the surface are visited, so a line
    // clamped to 2^29 costs at most a surface width of work. Example: a.x = -5, sx = 1, width 800
    // gives lo = 5 and hi = min(804, adx - 1). The end point (i = adx) is never painted.
    if (adx >= ady) {
        int64_t sx = dx < 0 ? -1 : 1;
        // Steps i in [0, adx) with x = a.x + i * sx inside [0, width).
        int64_t lo, hi;
        if (sx > 0) {
            lo = -a.x;
            hi = s.width - 1 - a.x;
        } else {
            lo = a.x - (s.width - 1);
            hi = a.x;
        }
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, adx - 1);
        for (int64_t i = lo; i <= hi; ++i) Put(s, a.x + i * sx, a.y + RoundDiv(i * dy, adx), v);
    } else {
        int64_t sy = dy < 0 ? -1 : 1;
        int64_t lo, hi;
        if (sy > 0) {
            lo = -a.y;
            hi = s.height - 1 - a.y;
        } else {
            lo = a.y - (s.height - 1);
            hi = a.y;
        }
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, ady - 1);
        for (int64_t i = lo; i <= hi; ++i) Put(s, a.x + RoundDiv(i * dx, ady), a.y + i * sy, v);
    }
}

// Recovers the step index from the major coordinate of (px, py) and compares the minor coordinate
// with the one LineClamped would compute. The point is not clamped or clipped here.
bool LineCoversClamped(P64 a, P64 b, int64_t px, int64_t py) {
    int64_t dx = b.x - a.x, dy = b.y - a.y;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return false;
    if (adx >= ady) {
        int64_t i = dx < 0 ? a.x - px : px - a.x;
        if (i < 0 || i >= adx) return false;
        return a.y + RoundDiv(i * dy, adx) == py;
    }
    int64_t i = dy < 0 ? a.y - py : py - a.y;
    if (i < 0 || i >= ady) return false;
    return a.x + RoundDiv(i * dx, ady) == px;
}

// The columns where the polygon's edges cross the centre line of row y: a
// pixel x is inside when an odd number of them are <= x. Each edge is taken
// from its upper to its lower end, so an edge shared by two polygons gives
// both the same column.
template <typename Out>
void Crossings(const Point* pts, std::size_t n, int64_t y, Out&& out) {
    // Each row is sampled at its centre line.
    const double yc = static_cast<double>(y) + 0.5;
    for (std::size_t i = 0; i < n; ++i) {
        P64 a = At(pts, i), b = At(pts, (i + 1) % n);
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        // Each edge covers the half-open range [upper, lower), so a vertex shared by two edges is
        // counted once, and a horizontal edge was already skipped.
        if (y < a.y || y >= b.y) continue;
        double x = static_cast<double>(a.x) + (yc - static_cast<double>(a.y)) *
                                                  static_cast<double>(b.x - a.x) /
                                                  static_cast<double>(b.y - a.y);
        // Gives the first pixel whose centre lies at or right of the crossing. Examples: a
        // crossing at 10.5 gives 10, and one at 10.6 gives 11.
        out(static_cast<int64_t>(std::ceil(x - 0.5)));
    }
}

}  // namespace

void FillRect(Surface& s, int x1, int y1, int x2, int y2, uint32_t pen, uint32_t brush) {
    int64_t l = std::min(Clamp(x1), Clamp(x2)), r = std::max(Clamp(x1), Clamp(x2));
    int64_t t = std::min(Clamp(y1), Clamp(y2)), b = std::max(Clamp(y1), Clamp(y2));
    if (l >= r || t >= b) return;
    const uint32_t p = Opaque(pen), f = Opaque(brush);
    int64_t y0 = std::max<int64_t>(t, 0), y1e = std::min<int64_t>(b, s.height);
    for (int64_t y = y0; y < y1e; ++y) {
        // Example (0, 0, 3, 3): rows 0 and 2 are entirely pen, and row 1 has the pen at 0 and 2
        // and the brush at 1.
        if (y == t || y == b - 1) {
            Span(s, y, l, r, p);
        } else {
            Put(s, l, y, p);
            Span(s, y, l + 1, r - 1, f);
            Put(s, r - 1, y, p);
        }
    }
}

void Line(Surface& s, int x0, int y0, int x1, int y1, uint32_t pen) {
    LineClamped(s, {Clamp(x0), Clamp(y0)}, {Clamp(x1), Clamp(y1)}, Opaque(pen));
}

void Polygon(Surface& s, const Point* pts, std::size_t n, uint32_t pen, uint32_t brush) {
    if (n == 0) return;
    int64_t ymin = kLimit, ymax = -kLimit;
    for (std::size_t i = 0; i < n; ++i) {
        P64 p = At(pts, i);
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    const uint32_t f = Opaque(brush);
    std::vector<int64_t> ts;
    ts.reserve(n);
    // The last row is excluded, which matches the half-open edge ranges in Crossings.
    for (int64_t y = std::max<int64_t>(ymin, 0); y < std::min<int64_t>(ymax, s.height); ++y) {
        ts.clear();
        Crossings(pts, n, y, [&](int64_t t) { ts.push_back(t); });
        std::sort(ts.begin(), ts.end());
        // Sorted crossings pair up into the spans [ts[i], ts[i+1]). An odd leftover crossing is
        // ignored.
        for (std::size_t i = 0; i + 1 < ts.size(); i += 2) Span(s, y, ts[i], ts[i + 1], f);
    }
    const uint32_t p = Opaque(pen);
    // The outline is drawn after the fill, so the pen overwrites the brush on the edges.
    for (std::size_t i = 0; i < n; ++i) LineClamped(s, At(pts, i), At(pts, (i + 1) % n), p);
}

void DrawPicture(Surface& s, int x, int y, const Picture& p) {
    // A picture whose pixel buffer is shorter than Width x Height is not drawn at all.
    if (p.Empty() || p.Pixels.size() < static_cast<std::size_t>(p.Width) * p.Height) return;
    const int64_t x0 = x, y0 = y;
    // The visible rows and columns are narrowed once, so the inner loop needs no bounds checks.
    const int64_t ya = std::max<int64_t>(0, -y0), yb = std::min<int64_t>(p.Height, s.height - y0);
    const int64_t xa = std::max<int64_t>(0, -x0), xb = std::min<int64_t>(p.Width, s.width - x0);
    for (int64_t j = ya; j < yb; ++j) {
        const uint32_t* src = p.Pixels.data() + static_cast<std::size_t>(j) * p.Width;
        uint32_t* row = s.pixels + static_cast<std::size_t>(y0 + j) * s.stride;
        for (int64_t i = xa; i < xb; ++i) {
            uint32_t v = src[i];
            if (p.Transparent && (v >> 24) == 0) continue;
            row[x0 + i] = Opaque(v);
        }
    }
}

bool LineCovers(int x0, int y0, int x1, int y1, int px, int py) {
    return LineCoversClamped({Clamp(x0), Clamp(y0)}, {Clamp(x1), Clamp(y1)}, px, py);
}

void PolygonOnRow(const Point* pts, std::size_t n, int y, const int* xs, std::size_t count,
                  Paint* out) {
    for (std::size_t k = 0; k < count; ++k) out[k] = kNone;
    if (n == 0) return;
    // Fill: the parity of the crossings at or left of each point.
    std::array<uint8_t, 8> odd{};
    // Only the first eight points are evaluated; any beyond that stay kNone.
    const std::size_t m = std::min<std::size_t>(count, odd.size());
    Crossings(pts, n, y, [&](int64_t t) {
        for (std::size_t k = 0; k < m; ++k)
            if (t <= xs[k]) odd[k] ^= 1;
    });
    for (std::size_t k = 0; k < m; ++k)
        if (odd[k]) out[k] = kBrush;
    // Outline over the fill.
    for (std::size_t i = 0; i < n; ++i) {
        P64 a = At(pts, i), b = At(pts, (i + 1) % n);
        // An edge lying wholly above or below the row cannot paint on it.
        if ((a.y < y && b.y < y) || (a.y > y && b.y > y)) continue;
        for (std::size_t k = 0; k < m; ++k)
            if (out[k] != kPen && LineCoversClamped(a, b, xs[k], y)) out[k] = kPen;
    }
}

bool PictureCovers(const Picture& p, int x, int y, int px, int py, uint32_t& rgb) {
    if (p.Empty() || p.Pixels.size() < static_cast<std::size_t>(p.Width) * p.Height) return false;
    // Mirrors DrawPicture: the same bounds and transparency test, but it returns the colour
    // without its alpha.
    const int64_t i = int64_t{px} - x, j = int64_t{py} - y;
    if (i < 0 || j < 0 || i >= p.Width || j >= p.Height) return false;
    const uint32_t v =
        p.Pixels[static_cast<std::size_t>(j) * p.Width + static_cast<std::size_t>(i)];
    if (p.Transparent && (v >> 24) == 0) return false;
    rgb = v & 0xFFFFFFu;
    return true;
}

}  // namespace kravelo::raster
