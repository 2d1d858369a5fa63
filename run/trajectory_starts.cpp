#include "run/trajectory_starts.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "run/run_environment.h"
#include "run/settings/look_text.h"

namespace run {

namespace {

// The positions of a probe go nowhere: only whether the steps fail matters.
class NoSink final : public render::PositionSink {
  public:
    void MoveTo(gfx::Point) override {}
    void Draw(std::span<const gfx::Point>) override {}
};

// The largest |x| trajectory 1 reaches in its first kStartProbeSteps steps; nothing when it
// fails there, as then the run fails whatever the other starts do.
std::optional<double> ReachOfFirst(const render::StepSetup& setup) {
    double reach = std::fabs(render::TrajectoryStart(1).x);
    const render::StepObserver observer = [&reach](const render::StepBatch& batch) {
        for (const render::Point3& p : batch.points) {
            reach = std::max(reach, std::fabs(p.x));
        }
    };
    NoSink sink;
    render::StepSetup probe = setup;
    probe.params.Count = kStartProbeSteps;
    render::AttractorRun run(probe, sink, &observer);
    if (run.RunUntil(kStartProbeSteps)) {
        return std::nullopt;
    }
    return reach;
}

}  // namespace

std::optional<FailingStart> FirstFailingStart(const render::RenderRequest& request,
                                              const std::function<bool()>& goOn) {
    if (!render::CountsPixels(request.type) || !request.runSteps || request.trajectories <= 1) {
        return std::nullopt;
    }
    const std::int32_t count = request.params.Count;
    const std::int32_t trajectories = render::TrajectoriesWithSteps(count, request.trajectories);
    const std::int32_t fineness =
        std::clamp(request.density.supersample, 1, render::kMaxSupersample);
    const render::StepSetup setup = render::StepSetupOf(request, fineness);
    const std::optional<double> reach = ReachOfFirst(setup);
    if (!reach) {
        return std::nullopt;
    }
    // The starts in blocks taken in turn by the threads. A thread takes no block past the lowest
    // failing start found so far, and every start below it has been stepped by someone, so the
    // start found is the lowest whatever the threads; only the calling thread asks `goOn`.
    constexpr std::int32_t kBlock = 64;
    std::atomic<std::int32_t> next{2};
    std::atomic<std::int32_t> lowest{std::numeric_limits<std::int32_t>::max()};
    std::atomic<bool> stopped{false};
    std::mutex finding;
    std::optional<FailingStart> found;
    const auto work = [&](bool asks) {
        NoSink sink;
        for (;;) {
            if (asks && !goOn()) {
                stopped.store(true);
            }
            const std::int32_t first = next.fetch_add(kBlock);
            if (stopped.load() || first > trajectories || first >= lowest.load()) {
                return;
            }
            const std::int32_t last = std::min(trajectories, first + (kBlock - 1));
            for (std::int32_t k = first; k <= last; ++k) {
                const render::Point3 start = render::TrajectoryStart(k);
                if (std::fabs(start.x) <= *reach) {
                    continue;
                }
                const std::int32_t steps =
                    std::min(render::TrajectorySteps(count, trajectories, k), kStartProbeSteps);
                render::AttractorRun run(setup, sink, start, 0);
                if (const std::optional<render::RenderFailure> failure = run.RunUntil(steps)) {
                    const std::lock_guard lock(finding);
                    if (k < lowest.load()) {
                        lowest.store(k);
                        found = FailingStart{k, start.x, *failure};
                    }
                    break;
                }
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (std::int32_t t = 1; t < std::max(request.threads, 1); ++t) {
            workers.emplace_back(work, false);
        }
        work(true);
    }
    return stopped.load() ? std::nullopt : found;
}

std::string StartsProblem(const render::RenderRequest& request, const std::function<bool()>& goOn) {
    const std::optional<FailingStart> failing = FirstFailingStart(request, goOn);
    if (!failing) {
        return {};
    }
    render::RenderFailure failure = failing->failure;
    failure.trajectory = 0;  // named before
    return "--trajectories: trajectory " + std::to_string(failing->trajectory) +
           " starts at x = " + DecimalText(failing->x) + ", where its steps fail (" +
           FailureText(failure) + "); at most " + std::to_string(failing->trajectory - 1) +
           " trajectories work with these settings";
}

}  // namespace run
