#include "render/engine/render.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "gfx/canvas.h"
#include "render/engine/position_sinks.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

// 32-bit products wrap, as the pixel sums do.
std::int32_t WrappingProduct(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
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

// What one thread of a render of several trajectories did.
struct ThreadTally {
    std::int64_t stepsRun = 0;
    std::int64_t stepsDrawn = 0;
};

// Adds the other threads' counters into `into`, over thread t's share of the pixels.
void SumShare(DensityCounts& into, const std::vector<DensityCounts>& others, std::int32_t t,
              std::int32_t threads) {
    const std::size_t size = into.counts.size();
    const std::size_t begin =
        size * static_cast<std::size_t>(t) / static_cast<std::size_t>(threads);
    const std::size_t end =
        size * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(threads);
    for (const DensityCounts& other : others) {
        std::transform(other.counts.begin() + static_cast<std::ptrdiff_t>(begin),
                       other.counts.begin() + static_cast<std::ptrdiff_t>(end),
                       into.counts.begin() + static_cast<std::ptrdiff_t>(begin),
                       into.counts.begin() + static_cast<std::ptrdiff_t>(begin), std::plus<>());
    }
}

// The trajectories in bundles (ShareTrajectories), bundles taken in turn by the threads, each
// thread counting into counters of its own; once all have counted, each adds a share of the
// others' counters into the first's. The counts are the same whatever the number of threads.
// The calling thread watches the progress.
void CountTrajectories(const RenderRequest& request, const StepSetup& setup, std::int32_t fineness,
                       RenderResult& result) {
    const std::int32_t trajectories =
        TrajectoriesWithSteps(request.params.Count, request.trajectories);
    const BundleShares shares = ShareTrajectories(trajectories, request.threads);
    const std::int32_t bundles = shares.bundles;
    const std::int32_t threads = shares.threads;
    // Every thread but the first counts into counters of its own, made (and their pages first
    // touched) by that thread while the others already count.
    std::vector<DensityCounts> counters(static_cast<std::size_t>(threads - 1));
    std::vector<std::optional<RenderFailure>> failures(static_cast<std::size_t>(trajectories));
    std::vector<ThreadTally> tallies(static_cast<std::size_t>(threads));
    std::atomic<std::int32_t> nextBundle{0};
    std::atomic<std::int64_t> stepsDone{0};
    std::atomic<bool> stop{false};
    // The watching thread waits for the last worker to finish, or for its next look at the
    // progress, whichever comes first: a short render is not held up by the interval.
    std::mutex finishing;
    std::condition_variable finished;
    std::int32_t running = threads;
    std::latch counted(threads);
    const auto work = [&](std::int32_t t) {
        if (t > 0) {
            counters[static_cast<std::size_t>(t - 1)] =
                DensityCounts(result.counts.width, result.counts.height);
        }
        DensityCounter counter(t == 0 ? result.counts : counters[static_cast<std::size_t>(t - 1)],
                               fineness);
        ThreadTally& tally = tallies[static_cast<std::size_t>(t)];
        for (std::int32_t b; (b = nextBundle.fetch_add(1)) < bundles;) {
            const std::int32_t first = b * shares.lanes + 1;
            const std::int32_t lanes = std::min(shares.lanes, trajectories - first + 1);
            const BundleOutcome outcome =
                RunBundle(setup, trajectories, first, lanes, counter, stepsDone, stop);
            tally.stepsRun += outcome.stepsRun;
            tally.stepsDrawn += outcome.stepsDrawn;
            for (std::int32_t l = 0; l < lanes; ++l) {
                failures[static_cast<std::size_t>(first - 1 + l)] =
                    outcome.failures[static_cast<std::size_t>(l)];
            }
            if (first == 1) {
                result.lastPoint = outcome.lastPoints.front();
            }
        }
        counted.arrive_and_wait();
        SumShare(result.counts, counters, t, threads);
        const std::lock_guard lock(finishing);
        if (--running == 0) {
            finished.notify_all();
        }
    };
    {
        std::vector<std::jthread> workers;
        for (std::int32_t t = 0; t < threads; ++t) {
            workers.emplace_back(work, t);
        }
        // The watcher is asked from this thread only, as often as a chunk would ask it.
        const std::int64_t total = std::max(request.params.Count, 0);
        std::unique_lock lock(finishing);
        while (request.watcher && !finished.wait_for(lock, std::chrono::milliseconds(20),
                                                     [&] { return running == 0; })) {
            lock.unlock();
            if (!stop.load() && !request.watcher(stepsDone.load(), total)) {
                stop.store(true);
            }
            lock.lock();
        }
    }  // the workers are joined here
    for (const ThreadTally& tally : tallies) {
        result.stepsRun += static_cast<std::int32_t>(tally.stepsRun);
        result.stepsDrawn += static_cast<std::int32_t>(tally.stepsDrawn);
    }
    if (stop.load()) {
        result.status = RenderResult::Status::Interrupted;
        return;
    }
    for (std::size_t k = 0; k < failures.size(); ++k) {
        if (failures[k]) {
            result.failure = failures[k];
            result.failure->trajectory = static_cast<std::int32_t>(k + 1);
            result.status = RenderResult::Status::Failed;
            return;
        }
    }
}

// Counts, then colours: the counters exist while counting, the image only after it.
RenderResult RenderDensity(const RenderRequest& request) {
    RenderResult result;
    const std::int32_t s = std::clamp(request.density.supersample, 1, kMaxSupersample);
    result.counts = DensityCounts(std::max(request.width, 0), std::max(request.height, 0));
    if (request.runSteps && request.trajectories > 1) {
        CountTrajectories(request, StepSetupOf(request, s), s, result);
    } else if (request.runSteps) {
        DensityCounter counter(result.counts, s);
        RunAll(request, StepSetupOf(request, s), counter, nullptr, result);
    }
    if (request.density.deep) {
        result.deepImage = ToneMapDeepImage(result.counts, request.density.look);
    } else if (request.density.keepCounts) {
        result.image = ToneMapImage(result.counts, request.density.look);
    } else {
        result.image = ToneMapImage(std::move(result.counts), request.density.look);
        result.counts = {};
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
    setup.floorPixels = request.type == DrawType::Density && !request.density.truncatePixels;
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
    if (request.type == DrawType::Density) {
        return RenderDensity(request);
    }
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

void Raise(const RenderFailure& failure) {
    if (failure.kind == RenderFailure::Kind::Overflow) {
        throw rtl::EOverflow(failure.message);
    }
    throw rtl::EInvalidOp(failure.message);
}

}  // namespace render
