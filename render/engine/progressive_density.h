// A density render made in passes, each taking every trajectory further: the counts can be
// looked at between passes, a pass can be stopped at once and taken up again, and the counts
// after the last pass are exactly those of render::Render for the same request.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/look/density_counts.h"
#include "render/engine/render.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"

namespace render {

class ProgressiveDensity {
  public:
    // A request of DrawType::Density; its trajectories, threads, framing and supersampling are
    // used, its watcher and observer are not. Throws std::bad_alloc when the counters do not fit.
    explicit ProgressiveDensity(const RenderRequest& request);

    // Takes every trajectory on to its share of `totalSteps` of the Count (all of it from
    // TotalSteps() on), on the request's threads. Returns false when `stop` ended it early;
    // the next call goes on from where each trajectory got to.
    bool Advance(std::int64_t totalSteps, const std::atomic<bool>& stop);

    // The counts of every step so far, at the image's resolution.
    DensityCounts Counts() const;

    std::int64_t TotalSteps() const noexcept { return total_; }
    // Steps computed so far; grows while a pass runs, so another thread may read it.
    std::int64_t StepsDone() const noexcept { return stepsDone_.load(std::memory_order_relaxed); }
    bool Finished() const noexcept;
    // The failure of the lowest-numbered trajectory that failed, as Render reports it.
    std::optional<RenderFailure> Failure() const;

  private:
    void Work(std::int32_t thread, std::int32_t target, const std::atomic<bool>& stop);

    StepSetup setup_;
    std::int32_t fineness_ = 1;
    std::int32_t trajectories_ = 1;
    std::int64_t total_ = 0;
    BundleShares shares_;
    std::vector<TrajectoryProgress> progress_;  // trajectory k at k - 1
    std::vector<DensityCounts> counters_;       // one set per thread, summed when asked
    std::atomic<std::int32_t> nextBundle_{0};
    std::atomic<std::int64_t> stepsDone_{0};
};

}  // namespace render
