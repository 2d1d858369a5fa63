// The places a render's drawn positions go: a canvas, as dots or as a line, or the counters
// of a density render.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "gfx/canvas.h"
#include "render/engine/trajectory.h"
#include "render/look/density_counts.h"

namespace render {

// One pixel in the pen's colour for each position.
class CanvasDots final : public PositionSink {
  public:
    explicit CanvasDots(gfx::Canvas& canvas) noexcept : canvas_(&canvas) {}
    void MoveTo(gfx::Point p) override { canvas_->MoveTo(p.x, p.y); }
    void Draw(std::span<const gfx::Point> positions) override {
        canvas_->SetPixels(positions, canvas_->PenColour());
    }

  private:
    gfx::Canvas* canvas_;
};

// A line with the canvas's pen from each position to the next.
class CanvasLine final : public PositionSink {
  public:
    explicit CanvasLine(gfx::Canvas& canvas) noexcept : canvas_(&canvas) {}
    void MoveTo(gfx::Point p) override { canvas_->MoveTo(p.x, p.y); }
    void Draw(std::span<const gfx::Point> positions) override { canvas_->PolyLineTo(positions); }

  private:
    gfx::Canvas* canvas_;
};

// One more count on the pixel of each position inside the image, positions at `fineness`
// times its resolution counted into their boxes (render/engine/counting_boxes.h).
class DensityCounter final : public PositionSink {
  public:
    DensityCounter(DensityCounts& counts, std::int32_t fineness) noexcept
        : counts_(&counts), fineness_(fineness) {}
    void MoveTo(gfx::Point) override {}
    void Draw(std::span<const gfx::Point> positions) override;

  private:
    DensityCounts* counts_;
    std::int32_t fineness_;
};

}  // namespace render
