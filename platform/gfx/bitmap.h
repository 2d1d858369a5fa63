// A 32-bit-per-pixel off-screen image. Pixels are stored as 0x00RRGGBB words, which on this
// little-endian platform are the bytes blue, green, red, 0: the layout of a 32-bit Windows
// bitmap row and of QImage::Format_RGB32, so neither the file writer nor the view window
// converts anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/colour.h"
#include "gfx/zeroed_memory.h"

namespace gfx {

class Bitmap {
  public:
    // Made zero by the system: a new image is black without being written.
    using Pixels = std::vector<PixelWord, ZeroedAllocator<PixelWord>>;

    Bitmap() = default;
    // A zero or negative size gives an empty image.
    Bitmap(std::int32_t width, std::int32_t height);
    // Takes over `pixels`, width × height words row by row, so that an image computed in a
    // buffer of its own size needs no second one. Empty unless the sizes match.
    Bitmap(std::int32_t width, std::int32_t height, Pixels&& pixels) noexcept;

    std::int32_t Width() const noexcept { return width_; }
    std::int32_t Height() const noexcept { return height_; }
    bool Empty() const noexcept { return pixels_.empty(); }

    // Words per row; rows are stored top row first.
    std::size_t Stride() const noexcept { return static_cast<std::size_t>(width_); }
    const PixelWord* Row(std::int32_t y) const noexcept { return pixels_.data() + y * Stride(); }
    PixelWord* Row(std::int32_t y) noexcept { return pixels_.data() + y * Stride(); }
    const PixelWord* Data() const noexcept { return pixels_.data(); }
    PixelWord* Data() noexcept { return pixels_.data(); }

    bool Contains(std::int64_t x, std::int64_t y) const noexcept {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    // The colour at (x, y); black outside the image.
    Colour Pixel(std::int64_t x, std::int64_t y) const noexcept;

  private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    Pixels pixels_;
};

}  // namespace gfx
