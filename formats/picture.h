// Pictures as the program holds them in memory: as loaded from a BMP file
// (persist/picture_store.h) or drawn by the program itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kravelo {

// A picture's pixels: 32-bit 0xAARRGGBB, row by row.
//
// The pixels are shared between copies of a picture until one of them is
// changed, so that a picture handed out again (persist/picture_store.h) costs no copy.
class PixelBuffer {
  public:
    using Pixels = std::vector<uint32_t>;
    PixelBuffer() = default;
    PixelBuffer(Pixels pixels) : p_(std::make_shared<Pixels>(std::move(pixels))) {}

    std::size_t size() const { return p_ ? p_->size() : 0; }
    bool empty() const { return size() == 0; }
    const uint32_t* data() const { return p_ ? p_->data() : nullptr; }
    const uint32_t& operator[](std::size_t i) const { return (*p_)[i]; }
    Pixels::const_iterator begin() const { return p_ ? p_->cbegin() : Pixels::const_iterator(); }
    Pixels::const_iterator end() const { return p_ ? p_->cend() : Pixels::const_iterator(); }

    // Changing a pixel first makes the buffer this picture's own.
    uint32_t& operator[](std::size_t i) { return Own()[i]; }
    Pixels::iterator begin() { return Own().begin(); }
    Pixels::iterator end() { return Own().end(); }
    void assign(std::size_t n, uint32_t value) { p_ = std::make_shared<Pixels>(n, value); }
    void resize(std::size_t n) { Own().resize(n); }

  private:
    Pixels& Own() {
        if (!p_)
            p_ = std::make_shared<Pixels>();
        else if (p_.use_count() > 1)
            p_ = std::make_shared<Pixels>(*p_);
        return *p_;
    }
    std::shared_ptr<Pixels> p_;
};

// A picture of Width x Height pixels. A transparent picture has the alpha of
// its transparent colour (as loaded: the bottom-left pixel's) set to 0,
// prepared once at load.
struct Picture {
    int Width = 0, Height = 0;
    bool Transparent = false;
    uint32_t TransparentColor = 0;
    PixelBuffer Pixels;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

}  // namespace kravelo
