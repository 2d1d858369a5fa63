// The trajectory of a render: forward-Euler steps in 80-bit extended arithmetic, each point
// projected onto the render's plane or turned into its view, and handed on as a position to
// draw (a dot, a line segment or a count). render::Render is built on this; everything else
// asks Render for a picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "gfx/canvas.h"
#include "render/engine/params.h"
#include "render/engine/render.h"
#include "render/engine/step_batch.h"
#include "render/engine/step_setup.h"

namespace render {

// The step setup of a request, with the framing multiplied by `fineness` for counting at a
// finer resolution.
StepSetup StepSetupOf(const RenderRequest& request, std::int32_t fineness = 1);

// Where the drawn positions go. Positions are in the image's coordinates and may lie far
// outside it.
class PositionSink {
  public:
    virtual ~PositionSink() = default;
    // The pen's place before the first drawn step (the transient's end).
    virtual void MoveTo(gfx::Point p) = 0;
    // The drawn steps' positions in order.
    virtual void Draw(std::span<const gfx::Point> positions) = 0;
};

// The trajectory of one render, advanced step by step into a sink of positions, and each batch
// of steps shown to an observer when there is one.
class AttractorRun {
  public:
    AttractorRun(const StepSetup& setup, PositionSink& sink,
                 const StepObserver* observer = nullptr) noexcept;
    // A trajectory taken up at step `stepIndex`, whose point is `current` (the point the step
    // before stored, or the start).
    AttractorRun(const StepSetup& setup, PositionSink& sink, const Point3& current,
                 std::int32_t stepIndex, const StepObserver* observer = nullptr) noexcept;

    // Runs the steps i < end, drawing those after the transient. On a failing step the steps
    // before it are drawn, the step index stays at the failing step, and the failure is
    // returned.
    [[nodiscard]] std::optional<RenderFailure> RunUntil(std::int32_t end);

    std::int32_t StepIndex() const noexcept { return i_; }
    std::int32_t StepsDrawn() const noexcept { return drawn_; }
    const Point3& CurrentPoint() const noexcept { return current_; }

  private:
    StepSetup setup_;
    PositionSink* sink_;
    const StepObserver* observer_;
    Point3 current_ = StartPoint;
    std::int32_t i_ = 0;
    std::int32_t drawn_ = 0;
    bool started_ = false;
};

}  // namespace render
