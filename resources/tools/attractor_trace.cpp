/*
 * Turns a Trace into a render request, runs the render core and hands back the bitmap, raising any
 * failure the core reports.
 */
#include "attractor_trace.h"

#include <stdexcept>

#include "render/engine/render.h"

namespace pictures {

gfx::Bitmap TraceAttractor(const Trace& trace, const ColourRamp& ramp, int pieces) {
    // The first test also keeps the remainder from dividing by zero.
    if (pieces < 1 || trace.steps % pieces != 0) {
        throw std::invalid_argument("a trace's steps must divide into its pieces");
    }
    render::RenderRequest request;
    request.params = render::DefaultParams;
    request.params.Count = trace.steps;
    request.pixelScale = trace.pixelScale;
    request.offsetLeft = trace.offsetLeft;
    request.offsetTop = trace.offsetTop;
    request.plane = trace.plane;
    request.type = trace.dots ? render::DrawType::Dots : render::DrawType::Line;
    request.thickness = trace.penWidth;
    request.background = trace.background;
    request.width = trace.width;
    request.height = trace.height;
    // Each piece is one chunk of steps, drawn in the ramp's colour for its start.
    request.chunkSteps = trace.steps / pieces;
    // The integer division gives the piece's index: with 6000 steps in 48 pieces a chunk is 125
    // steps, so step 250 gives 2 / 48. The last piece gets 47 / 48, never 1.
    request.penColour = [&](std::int32_t firstStep) {
        return ramp(static_cast<double>(firstStep / request.chunkSteps) / pieces);
    };
    render::RenderResult result = render::Render(request);
    if (result.failure) {
        render::Raise(*result.failure);
    }
    return std::move(result.image);
}

}  // namespace pictures
