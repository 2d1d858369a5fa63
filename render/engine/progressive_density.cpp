#include "render/engine/progressive_density.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <span>
#include <thread>

#include "render/engine/position_sinks.h"

namespace render {

ProgressiveDensity::ProgressiveDensity(const RenderRequest& request)
    : fineness_(std::clamp(request.density.supersample, 1, kMaxSupersample)),
      trajectories_(std::max(request.trajectories, 1)),
      total_(request.runSteps ? std::max(request.params.Count, 0) : 0),
      shares_(ShareTrajectories(trajectories_, request.threads)) {
    setup_ = StepSetupOf(request, fineness_);
    progress_ =
        StartTrajectories(static_cast<std::int32_t>(total_), trajectories_, 1, trajectories_);
    const std::int32_t width = std::max(request.width, 0);
    const std::int32_t height = std::max(request.height, 0);
    for (std::int32_t t = 0; t < shares_.threads; ++t) {
        counters_.emplace_back(width, height);
    }
}

bool ProgressiveDensity::Advance(std::int64_t totalSteps, const std::atomic<bool>& stop) {
    // A common step target for every trajectory keeps a bundle's lanes in lockstep; the last
    // pass's target covers the one extra step the first Count % K trajectories have.
    const std::int64_t clamped = std::clamp<std::int64_t>(totalSteps, 0, total_);
    const auto target = static_cast<std::int32_t>(std::min<std::int64_t>(
        (clamped + trajectories_ - 1) / trajectories_, std::numeric_limits<std::int32_t>::max()));
    nextBundle_.store(0);
    {
        std::vector<std::jthread> workers;
        for (std::int32_t t = 1; t < shares_.threads; ++t) {
            workers.emplace_back([this, t, target, &stop] { Work(t, target, stop); });
        }
        Work(0, target, stop);
    }
    return !stop.load();
}

void ProgressiveDensity::Work(std::int32_t thread, std::int32_t target,
                              const std::atomic<bool>& stop) {
    DensityCounter counter(counters_[static_cast<std::size_t>(thread)], fineness_);
    for (std::int32_t b; (b = nextBundle_.fetch_add(1)) < shares_.bundles;) {
        const std::size_t first =
            static_cast<std::size_t>(b) * static_cast<std::size_t>(shares_.lanes);
        const std::size_t lanes = std::min<std::size_t>(shares_.lanes, progress_.size() - first);
        AdvanceBundle(setup_, std::span(progress_).subspan(first, lanes), target, counter,
                      stepsDone_, stop);
    }
}

DensityCounts ProgressiveDensity::Counts() const {
    DensityCounts sum = counters_.front();
    for (std::size_t t = 1; t < counters_.size(); ++t) {
        std::transform(counters_[t].counts.begin(), counters_[t].counts.end(), sum.counts.begin(),
                       sum.counts.begin(), std::plus<>());
    }
    return sum;
}

bool ProgressiveDensity::Finished() const noexcept {
    return std::all_of(progress_.begin(), progress_.end(),
                       [](const TrajectoryProgress& p) { return p.Finished(); });
}

std::optional<RenderFailure> ProgressiveDensity::Failure() const {
    for (std::size_t k = 0; k < progress_.size(); ++k) {
        if (progress_[k].failure) {
            RenderFailure failure = *progress_[k].failure;
            failure.trajectory = trajectories_ > 1 ? static_cast<std::int32_t>(k + 1) : 0;
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace render
