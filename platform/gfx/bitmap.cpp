/*
 * Builds images whose size fields and pixel buffer agree: both are set, or the image stays empty.
 */
#include "gfx/bitmap.h"

#include <utility>

namespace gfx {

Bitmap::Bitmap(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Fully built before the sizes are set, so a failed allocation leaves an empty image.
    pixels_ = Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    width_ = width;
    height_ = height;
}

Bitmap::Bitmap(std::int32_t width, std::int32_t height, Pixels&& pixels) noexcept {
    // A mismatch returns before the move, so the caller's buffer keeps its contents.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;
    }
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

Colour Bitmap::Pixel(std::int64_t x, std::int64_t y) const noexcept {
    if (!Contains(x, y)) {
        return kBlack;
    }
    // Widened before multiplying, so large images do not overflow 32 bits. In an image 4 wide, (1,
    // 2) is word 9.
    return ColourOf(pixels_[static_cast<std::size_t>(y) * Stride() + static_cast<std::size_t>(x)]);
}

}  // namespace gfx
