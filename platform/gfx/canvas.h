// A small GDI-like drawing surface over a Bitmap: brush fill, a solid pen with colour and
// width, MoveTo/LineTo and single pixels. Every operation clips to the image: nothing outside
// it is touched, and the pixels a clipped line sets inside the image are exactly those the
// unclipped line would set there. Coordinates may be anywhere in the 32-bit range; the cost
// of a line depends only on the part of it that can reach the image.
#pragma once

#include <cstdint>
#include <span>

#include "gfx/bitmap.h"
#include "gfx/colour.h"

namespace gfx {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Left and top edges are inside, right and bottom edges outside.
struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

class Canvas {
  public:
    explicit Canvas(Bitmap& target) noexcept : target_(&target) {}

    Colour BrushColour() const noexcept { return brushColour_; }
    void SetBrushColour(Colour c) noexcept { brushColour_ = c; }
    // Fills the rectangle with the brush colour, left/top included, right/bottom excluded.
    void FillRect(const Rect& r) noexcept;

    Colour PenColour() const noexcept { return penColour_; }
    void SetPenColour(Colour c) noexcept { penColour_ = c; }
    std::int32_t PenWidth() const noexcept { return penWidth_; }
    // A negative width is ignored (the pen keeps its width); 0 draws one pixel wide.
    void SetPenWidth(std::int32_t width) noexcept;

    Point PenPos() const noexcept { return penPos_; }
    void MoveTo(std::int32_t x, std::int32_t y) noexcept { penPos_ = {x, y}; }
    // Draws from the pen position to (x, y), which becomes the pen position. One pixel wide
    // (width 0 or 1), the end point is left out; wider, the line is `width` pixels across
    // with round ends.
    void LineTo(std::int32_t x, std::int32_t y) noexcept;

    // LineTo each point in turn.
    void PolyLineTo(std::span<const Point> points) noexcept;

    // Pixels[x, y] := c; nothing happens outside the image.
    void SetPixel(std::int32_t x, std::int32_t y, Colour c) noexcept;
    // SetPixel for each point.
    void SetPixels(std::span<const Point> points, Colour c) noexcept;
    Colour GetPixel(std::int32_t x, std::int32_t y) const noexcept;

    Bitmap& Target() noexcept { return *target_; }

  private:
    Bitmap* target_;
    Colour brushColour_ = kWhite;
    Colour penColour_ = kBlack;
    std::int32_t penWidth_ = 1;
    Point penPos_{};
};

}  // namespace gfx
