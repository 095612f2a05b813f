// The canvas on an 800 x 600 QImage.
//
// Rectangles, lines, polygons, pictures and pixels are written straight into
// the image by the rules of view/raster.h (no antialiasing), the same rules the
// collision decision without a canvas uses. Texts are drawn with QPainter.
//
// Before anything is drawn the image is light grey (240, 240, 240), the
// window's background before START. Pen black, brush white and font colour
// black at first, as a new window canvas has them.
//
// Font: DejaVu Sans at 12 pixels, not antialiased, so that the dashboard's
// rows of text 15 pixels apart do not overlap (a line of text is 14 pixels
// high). Texts are Windows-1252 bytes (see formats/cp1252.h).
#pragma once

#include <QFont>
#include <QImage>
#include <memory>
#include <string>
#include <unordered_map>

#include "view/canvas.h"

class QFontMetrics;

namespace kravelo {

class QtCanvas : public Canvas {
  public:
    QtCanvas();
    ~QtCanvas() override;

    // The drawing area. Show it with QPainter::drawImage; a kept copy would
    // share its data and make the next drawing call copy the whole image.
    const QImage& image() const { return image_; }

    void SetPen(uint32_t rgb) override { pen_ = rgb & 0xFFFFFFu; }
    void SetBrush(uint32_t rgb) override { brush_ = rgb & 0xFFFFFFu; }
    void SetFontColor(uint32_t rgb) override { fontColor_ = rgb & 0xFFFFFFu; }
    void FillRect(int x1, int y1, int x2, int y2) override;
    void Text(int x, int y, const std::string& s) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polygon(const std::vector<std::pair<int, int>>& points) override;
    void DrawPicture(int x, int y, const Picture& p) override;
    uint32_t Pixel(int x, int y) const override;
    void SetPixel(int x, int y, uint32_t rgb) override;

    uint32_t Pen() const { return pen_; }
    uint32_t Brush() const { return brush_; }
    uint32_t FontColor() const { return fontColor_; }

    // Pixel size of the text as drawn (width x height of its opaque box).
    int TextWidth(const std::string& s) const;
    int TextHeight() const;

  private:
    QImage image_;
    uint32_t pen_ = 0, brush_ = 0xFFFFFF, fontColor_ = 0;
    int curX_ = 0, curY_ = 0;
    QFont font_;
    std::unique_ptr<QFontMetrics> metrics_;
    // Rendered texts (text and colours -> its opaque box), so that a frame's
    // recurring labels and figures are rendered once.
    std::unordered_map<std::string, QImage> textCache_;
};

}  // namespace kravelo
