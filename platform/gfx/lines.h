// The line rasterisers behind Canvas::LineTo. Both clip to the image and touch no pixel
// outside it; `pixel` is the stored pixel word.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"

namespace gfx::detail {

// One pixel wide from a to b, b left out.
void DrawThinLine(Bitmap& target, Point a, Point b, PixelWord pixel) noexcept;

// `width` (>= 2) pixels across with round ends: the pixels whose centres lie closer than
// width / 2 to the segment, which runs along pixel corners when the width is even.
void DrawWideLine(Bitmap& target, Point a, Point b, std::int32_t width, PixelWord pixel) noexcept;

}  // namespace gfx::detail
