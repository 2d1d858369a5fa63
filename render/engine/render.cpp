#include "render/engine/render.h"

#include <algorithm>

#include "gfx/canvas.h"
#include "render/engine/position_sinks.h"
#include "render/engine/progressive_density.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_maps.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

// 32-bit products wrap, as the pixel sums do.
std::int32_t WrappingProduct(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Without a background the image is filled with a colour the pen never has, so that the
// drawn pixels are told from the others afterwards.
gfx::Colour UndrawnColour(const RenderRequest& request) noexcept {
    return gfx::ColourOf(~gfx::PixelOf(request.foreground) & 0xFFFFFFu);
}

// The drawn pixels in the foreground at full alpha, the others 0: no colour, no alpha.
void KeepDrawnPixels(gfx::Bitmap& image, const RenderRequest& request) noexcept {
    const gfx::PixelWord undrawn = gfx::PixelOf(UndrawnColour(request));
    const std::size_t total = static_cast<std::size_t>(image.Width()) * image.Height();
    gfx::PixelWord* const pixels = image.Data();
    for (std::size_t i = 0; i < total; ++i) {
        pixels[i] = pixels[i] == undrawn ? 0 : (pixels[i] | 0xFF000000u);
    }
}

// The background fill and then the pen: the brush and pen take the foreground colour, the pen
// the thickness.
void PrepareCanvas(gfx::Canvas& canvas, const RenderRequest& request) noexcept {
    canvas.SetBrushColour(request.transparent ? UndrawnColour(request) : request.background);
    canvas.FillRect({0, 0, request.width, request.height});
    canvas.SetBrushColour(request.foreground);
    canvas.SetPenColour(request.foreground);
    canvas.SetPenWidth(request.thickness);
}

// The steps in chunks, so that a watcher sees progress and a pen colour can change between
// them; without either the steps run in one go.
void RunSteps(const RenderRequest& request, AttractorRun& run, gfx::Canvas* canvas,
              RenderResult& result) {
    const std::int32_t count = request.params.Count;
    const bool chunked = request.watcher || request.penColour;
    const std::int32_t chunk = chunked ? std::max(request.chunkSteps, 1) : count;
    const std::int64_t total = std::max(count, 0);
    while (run.StepIndex() < count) {
        const auto end = static_cast<std::int32_t>(
            std::min<std::int64_t>(count, std::int64_t{run.StepIndex()} + chunk));
        if (request.penColour && canvas != nullptr) {
            canvas->SetPenColour(request.penColour(run.StepIndex()));
        }
        result.failure = run.RunUntil(end);
        if (result.failure) {
            result.status = RenderResult::Status::Failed;
            return;
        }
        if (request.watcher && !request.watcher(run.StepIndex(), total)) {
            result.status = RenderResult::Status::Interrupted;
            return;
        }
    }
}

void RunAll(const RenderRequest& request, const StepSetup& setup, PositionSink& sink,
            gfx::Canvas* canvas, RenderResult& result) {
    AttractorRun run(setup, sink, &request.observer);
    RunSteps(request, run, canvas, result);
    result.stepsRun = run.StepIndex();
    result.stepsDrawn = run.StepsDrawn();
    result.lastPoint = run.CurrentPoint();
}

// The trajectories in bundles taken in turn by the request's threads, each thread counting
// into counters of its own, summed at the end; the counts are the same whatever the number of
// threads. The calling thread watches the progress.
void CountTrajectories(const RenderRequest& request, RenderResult& result) {
    ProgressiveDensity density(request);
    const bool finished = density.Finish(request.watcher);
    result.stepsRun = static_cast<std::int32_t>(density.StepsDone());
    result.stepsDrawn = static_cast<std::int32_t>(density.StepsDrawn());
    result.lastPoint = density.FirstTrajectoryPoint();
    result.counts = density.TakeCounts();
    if (!finished) {
        result.status = RenderResult::Status::Interrupted;
    } else if ((result.failure = density.Failure())) {
        result.status = RenderResult::Status::Failed;
    }
}

// The counts' colours: the counters exist while counting, the image only after it.
void Colour(const RenderRequest& request, RenderResult& result) {
    result.transparent = request.density.look.transparent;
    if (!request.density.toneImage) {
        return;
    }
    if (request.density.deep) {
        result.deepImage = ToneMapDeepImage(result.counts, request.density.look);
    } else if (request.density.keepCounts) {
        result.image = ToneMapImage(result.counts, request.density.look);
    } else {
        result.image = ToneMapImage(std::move(result.counts), request.density.look);
        result.counts = {};
    }
}

// Counts, then colours.
RenderResult RenderDensity(const RenderRequest& request) {
    RenderResult result;
    const std::int32_t s = std::clamp(request.density.supersample, 1, kMaxSupersample);
    if (request.runSteps && request.trajectories > 1) {
        CountTrajectories(request, result);
    } else {
        result.counts = DensityCounts(std::max(request.width, 0), std::max(request.height, 0));
        if (request.runSteps) {
            DensityCounter counter(result.counts, s);
            RunAll(request, StepSetupOf(request, s), counter, nullptr, result);
        }
    }
    Colour(request, result);
    return result;
}

// The map's or section's counts, coloured as a density picture's.
RenderResult RenderMap(const RenderRequest& request) {
    RenderResult result = CountMaps(request);
    Colour(request, result);
    return result;
}

// Dots or a line drawn on a canvas over the background.
RenderResult DrawDotsOrLine(const RenderRequest& request) {
    RenderResult result;
    result.image = gfx::Bitmap(request.width, request.height);
    gfx::Canvas canvas(result.image);
    PrepareCanvas(canvas, request);
    if (!request.runSteps) {
        return result;
    }
    if (request.type == DrawType::Dots) {
        CanvasDots dots(canvas);
        RunAll(request, StepSetupOf(request), dots, &canvas, result);
    } else {
        CanvasLine line(canvas);
        RunAll(request, StepSetupOf(request), line, &canvas, result);
    }
    return result;
}

RenderResult RenderPicture(const RenderRequest& request) {
    if (request.type == DrawType::Map || request.type == DrawType::Section) {
        return RenderMap(request);
    }
    if (request.type == DrawType::Density) {
        return RenderDensity(request);
    }
    RenderResult result = DrawDotsOrLine(request);
    if (request.transparent) {
        KeepDrawnPixels(result.image, request);
        result.transparent = true;
    }
    return result;
}

}  // namespace

StepSetup StepSetupOf(const RenderRequest& request, std::int32_t fineness) {
    StepSetup setup;
    setup.params = request.params;
    setup.pixelScale = request.pixelScale * fineness;
    setup.halfWidth = (request.width / 2) * fineness;
    setup.halfHeight = (request.height / 2) * fineness;
    setup.offsetLeft = WrappingProduct(request.offsetLeft, fineness);
    setup.offsetTop = WrappingProduct(request.offsetTop, fineness);
    setup.plane = request.plane;
    setup.floorPixels = CountsPixels(request.type) && !request.density.truncatePixels;
    if (request.view && !IsAxisView(*request.view)) {
        setup.viewRows = ViewRows(*request.view);
    } else if (request.view) {
        setup.plane = Plane::XY;  // the stored values unchanged
    }
    return setup;
}

std::uint64_t DensityCounterBytes(std::int32_t width, std::int32_t height) noexcept {
    return std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) *
           sizeof(std::uint32_t);
}

RenderResult Render(const RenderRequest& request) {
    const bool mapped = request.type == DrawType::Map || request.type == DrawType::Section;
    if (!mapped && request.runSteps && (request.keepMaxima || request.keepCrossings)) {
        // The events of a picture of steps: its trajectories stepped again on their own.
        RenderResult events = CountMaps(request);
        if (events.status == RenderResult::Status::Interrupted) {
            return events;
        }
        RenderResult result = RenderPicture(request);
        result.events = std::move(events.events);
        return result;
    }
    if (mapped && !request.runSteps) {
        RenderResult result;
        result.counts = DensityCounts(std::max(request.width, 0), std::max(request.height, 0));
        Colour(request, result);
        return result;
    }
    return RenderPicture(request);
}

void Raise(const RenderFailure& failure) {
    if (failure.kind == RenderFailure::Kind::Overflow) {
        throw rtl::EOverflow(failure.message);
    }
    throw rtl::EInvalidOp(failure.message);
}

}  // namespace render
