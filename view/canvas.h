// The drawing surface of the dashboard: one small interface, implemented once
// on QImage + QPainter (qt/qt_canvas.cpp). Coordinates are pixels of the
// 800 x 600 drawing area, x to the right, y downwards. Colours are 0xRRGGBB.
//
// Drawing state (pen, brush, font colour) persists from one operation to the
// next and from one frame to the next.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/picture.h"

namespace kravelo {

constexpr uint32_t Rgb(int r, int g, int b) {
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// The drawing area before anything is drawn on it: the window's light grey.
constexpr uint32_t kCanvasInitialColor = Rgb(240, 240, 240);

class Canvas {
  public:
    virtual ~Canvas() = default;
    virtual void SetPen(uint32_t rgb) = 0;
    virtual void SetBrush(uint32_t rgb) = 0;
    virtual void SetFontColor(uint32_t rgb) = 0;
    // Outlined with the pen, filled with the brush; right and bottom edges
    // exclusive; corners in any order.
    virtual void FillRect(int x1, int y1, int x2, int y2) = 0;
    // Text with its top-left corner at (x, y), font colour on an opaque
    // background of the brush colour. The text is Windows-1252 bytes: bytes
    // from files as they are, the program's own texts converted once from
    // their UTF-8 source (formats/cp1252.h).
    virtual void Text(int x, int y, const std::string& s) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // Closed polygon, outlined with the pen and filled with the brush.
    virtual void Polygon(const std::vector<std::pair<int, int>>& points) = 0;
    // The picture at its own size with its top-left corner at (x, y), leaving
    // out the transparent colour of a transparent picture.
    virtual void DrawPicture(int x, int y, const Picture& p) = 0;
    virtual uint32_t Pixel(int x, int y) const = 0;
    virtual void SetPixel(int x, int y, uint32_t rgb) = 0;
};

}  // namespace kravelo
