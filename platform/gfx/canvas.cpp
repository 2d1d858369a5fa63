/*
 * Draws into a bitmap it does not own, which must outlive the canvas. Colours are turned into
 * pixel words once per operation, then written to the rows directly. Lines start at the stored pen
 * position and go to the thin or wide line routine by pen width.
 */
#include "gfx/canvas.h"

#include <algorithm>

#include "gfx/lines.h"

namespace gfx {

void Canvas::FillRect(const Rect& r) noexcept {
    Bitmap& b = *target_;
    // Clipping first keeps the row pointers in bounds: Left -5 and Right 10 on an image 8 wide
    // fill columns 0 to 7.
    const std::int32_t left = std::max(r.Left, 0), right = std::min(r.Right, b.Width());
    const std::int32_t top = std::max(r.Top, 0), bottom = std::min(r.Bottom, b.Height());
    if (left >= right || top >= bottom) {
        return;
    }
    const PixelWord pixel = PixelOf(brushColour_);
    for (std::int32_t y = top; y < bottom; ++y) {
        std::fill(b.Row(y) + left, b.Row(y) + right, pixel);
    }
}

void Canvas::SetPenWidth(std::int32_t width) noexcept {
    if (width >= 0) {
        penWidth_ = width;
    }
}

void Canvas::LineTo(std::int32_t x, std::int32_t y) noexcept {
    const Point from = penPos_;
    penPos_ = {x, y};
    const PixelWord pixel = PixelOf(penColour_);
    if (penWidth_ <= 1) {
        detail::DrawThinLine(*target_, from, penPos_, pixel);
    } else {
        detail::DrawWideLine(*target_, from, penPos_, penWidth_, pixel);
    }
}

void Canvas::PolyLineTo(std::span<const Point> points) noexcept {
    // A thin line omits its end point, but the next segment starts there and sets it; only the
    // last point stays undrawn.
    for (const Point p : points) {
        LineTo(p.x, p.y);
    }
}

void Canvas::SetPixel(std::int32_t x, std::int32_t y, Colour c) noexcept {
    if (target_->Contains(x, y)) {
        target_->Row(y)[x] = PixelOf(c);
    }
}

// The render's dots come here a batch at a time: one unsigned comparison per coordinate
// clips both sides, and the image's rows are contiguous.
void Canvas::SetPixels(std::span<const Point> points, Colour c) noexcept {
    const PixelWord pixel = PixelOf(c);
    const auto width = static_cast<std::uint32_t>(target_->Width());
    const auto height = static_cast<std::uint32_t>(target_->Height());
    PixelWord* data = target_->Data();
    for (const Point p : points) {
        // A negative coordinate wraps to a huge value, -1 to 4294967295, and so fails the same
        // test as one past the far edge.
        const auto x = static_cast<std::uint32_t>(p.x);
        const auto y = static_cast<std::uint32_t>(p.y);
        if (x < width && y < height) {
            data[std::size_t{y} * width + x] = pixel;
        }
    }
}

Colour Canvas::GetPixel(std::int32_t x, std::int32_t y) const noexcept {
    return target_->Pixel(x, y);
}

}  // namespace gfx
