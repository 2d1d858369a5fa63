/*
 * Renders a picture by filling a bitmap with the background and letting an AttractorRun draw its
 * steps on a canvas over it. A failed step or a watcher's stop is recorded in the result's status,
 * next to the image and the counts reached so far. Raise turns a recorded failure into an
 * exception for callers that want one.
 */
#include "render/render.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "render/trajectory.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

StepSetup SetupOf(const RenderRequest& request) noexcept {
    StepSetup setup;
    setup.params = request.params;
    setup.pixelScale = request.pixelScale;
    // Integer halves: a width of 801 gives 400.
    setup.halfWidth = request.width / 2;
    setup.halfHeight = request.height / 2;
    setup.offsetLeft = request.offsetLeft;
    setup.offsetTop = request.offsetTop;
    setup.plane = request.plane;
    setup.type = request.type;
    return setup;
}

// The background fill and then the pen: the brush and pen take the foreground colour, the pen
// the thickness.
void PrepareCanvas(gfx::Canvas& canvas, const RenderRequest& request) noexcept {
    canvas.SetBrushColour(request.background);
    canvas.FillRect({0, 0, request.width, request.height});
    canvas.SetBrushColour(request.foreground);
    canvas.SetPenColour(request.foreground);
    canvas.SetPenWidth(request.thickness);
}

// The steps in chunks, so that a watcher sees progress and a pen colour can change between
// them; without either the steps run in one go.
void RunSteps(const RenderRequest& request, AttractorRun& run, gfx::Canvas& canvas,
              RenderResult& result) {
    const std::int32_t count = request.params.Count;
    const bool chunked = request.watcher || request.penColour;
    // A chunk size of 0 or less becomes 1, since the loop would otherwise never advance.
    const std::int32_t chunk = chunked ? std::max(request.chunkSteps, 1) : count;
    const std::int64_t total = std::max(count, 0);
    while (run.StepIndex() < count) {
        // Added in 64 bits, as index plus chunk can pass the 32-bit limit; the minimum brings it
        // back to at most count. From step 0, a count of 1000 in chunks of 300 ends at 300, 600,
        // 900 and 1000.
        const auto end = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, std::int64_t{run.StepIndex()} + chunk));
        if (request.penColour) {
            // The colour is asked for the chunk's first step and holds until the next chunk.
            canvas.SetPenColour(request.penColour(run.StepIndex()));
        }
        result.failure = run.RunUntil(end);
        if (result.failure) {
            result.status = RenderResult::Status::Failed;
            return;
        }
        // The watcher is asked after each completed chunk, the last one included.
        if (request.watcher && !request.watcher(run.StepIndex(), total)) {
            result.status = RenderResult::Status::Interrupted;
            return;
        }
    }
}

}  // namespace

RenderResult Render(const RenderRequest& request) {
    RenderResult result;
    result.image = gfx::Bitmap(request.width, request.height);
    gfx::Canvas canvas(result.image);
    PrepareCanvas(canvas, request);
    if (!request.runSteps) {
        return result;
    }
    AttractorRun run(SetupOf(request), canvas);
    RunSteps(request, run, canvas, result);
    // These are filled in for failed and interrupted runs too, and tell how far the run got.
    result.stepsRun = run.StepIndex();
    result.stepsDrawn = run.StepsDrawn();
    result.lastPoint = run.CurrentPoint();
    return result;
}

// Every kind other than Overflow is raised as EInvalidOp.
void Raise(const RenderFailure& failure) {
    if (failure.kind == RenderFailure::Kind::Overflow) {
        throw rtl::EOverflow(failure.message);
    }
    throw rtl::EInvalidOp(failure.message);
}

}  // namespace render
