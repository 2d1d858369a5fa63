#include "cli/render_job.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "render/attractor.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

render::StepSetup SetupOf(const render::RenderInputs& inputs, const render::WorkingValues& values,
                          ImageSize size) {
    render::StepSetup setup;
    setup.halfHeight = size.height / 2;
    setup.halfWidth = size.width / 2;
    setup.params = values.WorkingParams;
    setup.pixelScale = values.PixelScale;
    setup.offsetLeft = values.OffsetLeft;
    setup.offsetTop = values.OffsetTop;
    setup.plane = inputs.plane;
    setup.dots = inputs.dots;
    return setup;
}

// The new image filled with the background, and the pen set as the render leaves it.
void Prepare(gfx::Canvas& canvas, const render::RenderInputs& inputs) {
    const gfx::Bitmap& image = canvas.Target();
    canvas.SetBrushColour(inputs.background);
    canvas.FillRect({0, 0, image.Width(), image.Height()});
    canvas.SetBrushColour(inputs.foreground);
    canvas.SetPenColour(inputs.foreground);
    canvas.SetPenWidth(inputs.thickness);
}

void RunSteps(render::AttractorRun& run, std::int32_t count, std::int32_t chunkSteps,
              const ChunkWatcher& watcher, RenderOutcome& outcome) {
    const std::int64_t total = std::max<std::int32_t>(count, 0);
    while (run.StepIndex() < count) {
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
        values.PixelScale = rtl::StoreDouble(static_cast<long double>(render::ScaleBase) *
                                             static_cast<long double>(values.PixelScale));
    } catch (const rtl::EMathError& failure) {
        outcome.status = RenderOutcome::Status::Failed;
        outcome.failure = failure.Message();
        return outcome;
    }
    outcome.image = std::make_unique<gfx::Bitmap>(size.width, size.height);
    gfx::Canvas canvas(*outcome.image);
    Prepare(canvas, inputs);
    if (inputs.failed) {
        return outcome;
    }
    render::AttractorRun run(SetupOf(inputs, values, size), canvas);
    RunSteps(run, values.WorkingParams.Count, std::max(chunkSteps, 1), watcher, outcome);
    return outcome;
}

}  // namespace cli
