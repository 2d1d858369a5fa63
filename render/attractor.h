// Integration and plotting of the attractor: forward-Euler steps in 80-bit extended
// arithmetic, projection onto a plane, and dots or a connected line on a canvas.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "render/params.h"
#include "render/read_inputs.h"

namespace render {

// Everything a step needs besides the point itself; fixed for one render.
struct StepSetup {
    ParamBlock params;
    double pixelScale = 0;  // pixels per unit: ScaleBase times the Scaling value
    std::int32_t halfWidth = 0;
    std::int32_t halfHeight = 0;
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    std::int32_t plane = 0;
    bool dots = true;
};

// One step of the integration, exactly rounded: each coordinate is evaluated in extended
// precision in the grouping of the equations and stored once to a double. Throws EOverflow
// when a stored coordinate overflows.
Point3 EulerStep(const Point3& p, const ParamBlock& params);

// trunc(value * scale) with the product in extended precision, truncated into a signed 64-bit
// integer whose low 32 bits are the result. Throws EInvalidOp when the product's magnitude is
// 2^63 or more.
std::int32_t ScaledPixel(double value, double scale);

// The trajectory of one render, advanced step by step into a canvas.
class AttractorRun {
  public:
    AttractorRun(const StepSetup& setup, gfx::Canvas& canvas) noexcept;

    // Runs the steps i < end, drawing those after the transient. On a failing step the steps
    // before it are drawn, the step index stays at the failing step, and the failure
    // (EOverflow or EInvalidOp) is thrown.
    void RunUntil(std::int32_t end);

    std::int32_t StepIndex() const noexcept { return i_; }
    const Point3& CurrentPoint() const noexcept { return current_; }
    const Point3& NextPoint() const noexcept { return next_; }

  private:
    StepSetup setup_;
    gfx::Canvas* canvas_;
    Point3 current_ = StartPoint;
    Point3 next_{};
    std::int32_t i_ = 0;
    bool started_ = false;
};

// The pixels per unit of a render: ScaleBase times the Scaling value, rounded once to a
// double. Throws EOverflow when that overflows.
double RenderPixelScale(double scaling);

// The fixed part of every step of a render into an image of the given size; `values` holds
// the pixel scale already (RenderPixelScale).
StepSetup MakeStepSetup(const RenderInputs& inputs, const WorkingValues& values, std::int32_t width,
                        std::int32_t height) noexcept;

// A new image's background fill and the pen a render draws with.
void PrepareCanvas(gfx::Canvas& canvas, const RenderInputs& inputs) noexcept;

// Steps 4 to 9 of a render into `renderBitmap` / `renderRect`: the centre and pixel scale,
// a new image of the client size (published into the two references and `imageMade` set
// before anything is drawn), the background fill, the pen, and unless `inputs.failed` the
// integration of values.WorkingParams.Count steps. Failures propagate as exceptions, leaving
// whatever was drawn up to the failing step.
void DrawAttractor(std::unique_ptr<gfx::Bitmap>& renderBitmap, gfx::Rect& renderRect,
                   std::int32_t clientWidth, std::int32_t clientHeight, const RenderInputs& inputs,
                   WorkingValues& values, bool& imageMade);

}  // namespace render
