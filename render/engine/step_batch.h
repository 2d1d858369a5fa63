// The steps of a render as they are computed, for whoever records the trajectory itself (the
// points, the drawn path) besides the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "gfx/canvas.h"
#include "render/engine/params.h"

namespace render {

// A run of consecutive steps that were computed without failure. points[k] is the point that
// step firstStep + k stored; pixels[k] its position in the image (empty when the projection
// places none). The steps from firstDrawn on (an index into the batch; points.size() when none
// is) are drawn; the ones before it are the transient, which only moves the pen.
struct StepBatch {
    std::int32_t firstStep = 0;
    std::span<const Point3> points;
    std::span<const gfx::Point> pixels;
    std::size_t firstDrawn = 0;
};

// Called for every batch in order; a failing step ends the render after the batch of the steps
// before it.
using StepObserver = std::function<void(const StepBatch& batch)>;

// Checks what every writer of the steps needs of the batches: each one continues the steps of
// the one before, and has a position per step where positions are asked for. Throws
// std::invalid_argument otherwise; a wrong order is a fault of the caller, not of the data.
class BatchSequence {
  public:
    void Check(const StepBatch& batch, bool needsPixels);

  private:
    std::optional<std::int64_t> nextStep_;
};

}  // namespace render
