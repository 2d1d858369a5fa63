// Questions tests ask of a rendered image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"

namespace test_support {

// Same size and every pixel the same.
inline bool SamePixels(const gfx::Bitmap& a, const gfx::Bitmap& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Data(), a.Data() + a.Stride() * std::size_t(a.Height()), b.Data());
}

// The positions whose colour is not `background`, row by row.
inline std::vector<gfx::Point> PixelsNotOf(const gfx::Bitmap& image, gfx::Colour background) {
    std::vector<gfx::Point> found;
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            if (image.Pixel(x, y) != background) {
                found.push_back({x, y});
            }
        }
    }
    return found;
}

// Every pixel is `colour`.
inline bool OnlyColour(const gfx::Bitmap& image, gfx::Colour colour) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            if (image.Pixel(x, y) != colour) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace test_support
