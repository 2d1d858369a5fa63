/*
 * Draws one attractor image in chunks of steps and reports how it ended in a RenderOutcome.
 * RenderImage fixes the pixel scale, makes the bitmap, prepares the canvas and then leaves the
 * steps to RunSteps, which fills in the same outcome. Math errors from the scale and the steps
 * become a Failed status instead of leaving as exceptions.
 */
#include "cli/render_job.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "render/attractor.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

void RunSteps(render::AttractorRun& run, std::int32_t count, std::int32_t chunkSteps,
              const ChunkWatcher& watcher, RenderOutcome& outcome) {
    const std::int64_t total = std::max<std::int32_t>(count, 0);
    while (run.StepIndex() < count) {
        // The sum is taken in 64 bits because a step index near the 32-bit limit plus a chunk
        // would overflow; the minimum with count brings it back into range.
        const auto end = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, std::int64_t{run.StepIndex()} + chunkSteps));
        try {
            run.RunUntil(end);
        } catch (const rtl::EMathError& failure) {
            outcome.status = RenderOutcome::Status::Failed;
            outcome.failure = failure.Message();
            outcome.failedStep = run.StepIndex();
            return;
        }
        // The watcher is also asked after the last chunk, so a false there gives Interrupted
        // although every step is drawn.
        if (watcher && !watcher(run.StepIndex(), total)) {
            outcome.status = RenderOutcome::Status::Interrupted;
            return;
        }
    }
}

}  // namespace

RenderOutcome RenderImage(const render::RenderInputs& inputs, render::WorkingValues& values,
                          ImageSize size, const ChunkWatcher& watcher, std::int32_t chunkSteps) {
    RenderOutcome outcome;
    try {
        // Stored back into `values` because MakeStepSetup reads it from there. A failure here
        // leaves the image null and failedStep at -1.
        values.PixelScale = render::RenderPixelScale(values.PixelScale);
    } catch (const rtl::EMathError& failure) {
        outcome.status = RenderOutcome::Status::Failed;
        outcome.failure = failure.Message();
        return outcome;
    }
    outcome.image = std::make_unique<gfx::Bitmap>(size.width, size.height);
    gfx::Canvas canvas(*outcome.image);
    render::PrepareCanvas(canvas, inputs);
    // Inputs that failed to read still yield the prepared canvas, with no steps and the status
    // Completed.
    if (inputs.failed) {
        return outcome;
    }
    render::AttractorRun run(render::MakeStepSetup(inputs, values, size.width, size.height),
                             canvas);
    // A chunk of 0 would make each end equal the current step, and the loop would never advance.
    RunSteps(run, values.WorkingParams.Count, std::max(chunkSteps, 1), watcher, outcome);
    return outcome;
}

}  // namespace cli
