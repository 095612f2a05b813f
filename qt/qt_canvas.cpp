/*
 * Gives the canvas an 800 x 600 RGB32 image. Rectangles, lines, polygons and pictures go through
 * the raster functions on a Surface view of the image's pixels. Text is rendered by QPainter into
 * an opaque box, cached under the text and its colours, then copied row by row into the image with
 * clipping. Colours are kept as 24-bit RGB and get full alpha only when written. MoveTo sets the
 * point that each LineTo draws from and then moves on.
 */
#include "qt/qt_canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <cstring>

#include "formats/cp1252.h"
#include "view/raster.h"

namespace kravelo {
namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr std::size_t kTextCacheLimit = 4096;

// The stride is bytesPerLine / 4 because RGB32 holds one uint32 per pixel, and a padded row makes
// the stride larger than the width.
raster::Surface SurfaceOf(QImage& img) {
    return {reinterpret_cast<uint32_t*>(img.bits()), img.width(), img.height(),
            static_cast<int>(img.bytesPerLine() / 4)};
}

// Control characters (a NUL mode letter that no file set, a tab typed as a
// key) have no glyph: they draw nothing and take no room, as in the fonts of
// a window, instead of the font's box for a missing character.
QString FromCp1252(const std::string& s) {
    QString q;
    q.reserve(static_cast<qsizetype>(s.size()));
    for (unsigned char b : s) {
        const char32_t c = Cp1252Char(b);
        // Code points below 0x20 and from 0x7F to 0x9F are dropped, so a tab byte 0x09 adds
        // neither width nor pixels.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
        q.append(QChar(static_cast<char16_t>(c)));
    }
    return q;
}

QRgb Argb(uint32_t rgb) {
    // RGB32 pixels carry 0xFF in the top byte, so 0x1F5FC8 is stored as 0xFF1F5FC8.
    return 0xFF000000u | rgb;
}

}  // namespace

QtCanvas::QtCanvas() : image_(kWidth, kHeight, QImage::Format_RGB32) {
    image_.fill(Argb(kCanvasInitialColor));
    font_ = QFont(QStringLiteral("DejaVu Sans"));
    font_.setPixelSize(12);
    font_.setStyleStrategy(QFont::NoAntialias);
    font_.setHintingPreference(QFont::PreferFullHinting);
    metrics_ = std::make_unique<QFontMetrics>(font_);
}

QtCanvas::~QtCanvas() = default;

void QtCanvas::FillRect(int x1, int y1, int x2, int y2) {
    raster::Surface s = SurfaceOf(image_);
    raster::FillRect(s, x1, y1, x2, y2, pen_, brush_);
}

int QtCanvas::TextWidth(const std::string& s) const {
    return metrics_->horizontalAdvance(FromCp1252(s));
}

int QtCanvas::TextHeight() const {
    return metrics_->height();
}

void QtCanvas::Text(int x, int y, const std::string& s) {
    if (s.empty()) return;
    // The key is the text, a NUL, then the raw bytes of the font colour and the brush, so the same
    // text in other colours gets its own box.
    std::string key = s;
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&fontColor_), sizeof fontColor_);
    key.append(reinterpret_cast<const char*>(&brush_), sizeof brush_);
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        const QString text = FromCp1252(s);
        const int w = metrics_->horizontalAdvance(text), h = metrics_->height();
        // Text whose width is zero (only control characters) draws nothing and is not cached.
        if (w <= 0 || h <= 0) return;
        QImage box(w, h, QImage::Format_RGB32);
        box.fill(Argb(brush_));
        {
            QPainter p(&box);
            p.setFont(font_);
            p.setPen(QColor::fromRgb(Argb(fontColor_)));
            p.drawText(0, metrics_->ascent(), text);
        }
        // The whole cache is dropped on reaching the limit, which bounds its memory without
        // tracking use.
        if (textCache_.size() >= kTextCacheLimit) textCache_.clear();
        it = textCache_.emplace(std::move(key), std::move(box)).first;
    }
    const QImage& box = it->second;
    // 64-bit sums keep x + width from overflowing int; at x = 790 with a 30-pixel box, x1 is 800
    // and 10 columns are copied.
    const int64_t x0 = std::max<int64_t>(x, 0),
                  x1 = std::min<int64_t>(int64_t{x} + box.width(), kWidth);
    const int64_t y0 = std::max<int64_t>(y, 0),
                  y1 = std::min<int64_t>(int64_t{y} + box.height(), kHeight);
    if (x0 >= x1) return;
    for (int64_t row = y0; row < y1; ++row) {
        const auto* src =
            reinterpret_cast<const uint32_t*>(box.constScanLine(static_cast<int>(row - y)));
        auto* dst = reinterpret_cast<uint32_t*>(image_.scanLine(static_cast<int>(row)));
        // The source starts x0 - x columns in, so at x = -5 the copy begins at box column 5.
        std::memcpy(dst + x0, src + (x0 - x), static_cast<std::size_t>(x1 - x0) * 4);
    }
}

void QtCanvas::MoveTo(int x, int y) {
    curX_ = x;
    curY_ = y;
}

void QtCanvas::LineTo(int x, int y) {
    raster::Surface s = SurfaceOf(image_);
    raster::Line(s, curX_, curY_, x, y, pen_);
    curX_ = x;
    curY_ = y;
}

void QtCanvas::Polygon(const std::vector<std::pair<int, int>>& points) {
    raster::Surface s = SurfaceOf(image_);
    raster::Polygon(s, points.data(), points.size(), pen_, brush_);
}

void QtCanvas::DrawPicture(int x, int y, const Picture& p) {
    raster::Surface s = SurfaceOf(image_);
    raster::DrawPicture(s, x, y, p);
}

uint32_t QtCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    // Off-image reads give 0; the mask drops the alpha byte.
    return image_.pixel(x, y) & 0xFFFFFFu;
}

void QtCanvas::SetPixel(int x, int y, uint32_t rgb) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    reinterpret_cast<uint32_t*>(image_.scanLine(y))[x] = Argb(rgb & 0xFFFFFFu);
}

}  // namespace kravelo
