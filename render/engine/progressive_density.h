// A density render made in passes, each taking every trajectory further: the counts can be
// looked at between passes, a pass can be stopped at once and taken up again, and the counts
// after the last pass are exactly those of render::Render for the same request. Render runs
// one to the end for a picture of several trajectories.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "render/engine/render.h"
#include "render/engine/shared_counters.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "render/look/density_counts.h"

namespace render {

class ProgressiveDensity {
  public:
    // A request of DrawType::Density; its trajectories, threads, framing and supersampling are
    // used, its watcher and observer are not. Throws std::bad_alloc when the counters do not fit.
    // No trajectory is set up yet: each is when a pass first reaches it, so that a stop is felt
    // at once however many there are.
    explicit ProgressiveDensity(const RenderRequest& request);
    ~ProgressiveDensity();
    ProgressiveDensity(const ProgressiveDensity&) = delete;
    ProgressiveDensity& operator=(const ProgressiveDensity&) = delete;

    // Takes every trajectory on to its share of `totalSteps` of the Count (all of it from
    // TotalSteps() on), on the request's threads. Returns false when `stop` ended it early;
    // the next call goes on from where each trajectory got to.
    bool Advance(std::int64_t totalSteps, const std::atomic<bool>& stop);

    // Takes every trajectory to its end on threads of their own, asking `watcher` (when set)
    // from the calling thread about every 20 ms; false from it stops the pass, and Finish
    // returns false.
    bool Finish(const ChunkWatcher& watcher);

    // The counts of every step so far, at the image's resolution.
    DensityCounts Counts() const;
    // The same counts without a copy (summed into the first thread's counters on every
    // thread, where each has its own); no pass may follow.
    DensityCounts TakeCounts();

    std::int64_t TotalSteps() const noexcept { return total_; }
    // Steps computed so far; grows while a pass runs, so another thread may read it.
    std::int64_t StepsDone() const noexcept { return stepsDone_.load(std::memory_order_relaxed); }
    // Of those, the steps drawn (each after its trajectory's transient).
    std::int64_t StepsDrawn() const noexcept { return stepsDrawn_.load(std::memory_order_relaxed); }
    bool Finished() const noexcept;
    // The failure of the lowest-numbered trajectory that failed, as Render reports it.
    std::optional<RenderFailure> Failure() const;
    // Where trajectory 1 stands: the point its last step stored, or its start.
    Point3 FirstTrajectoryPoint() const;
    // The trajectories set up so far.
    std::int64_t TrajectoriesSetUp() const noexcept {
        return setUp_.load(std::memory_order_relaxed);
    }

    // The bytes kept for the trajectories of a render of `request` once every one is set up:
    // the most they take.
    static std::uint64_t TrajectoryBytes(const RenderRequest& request) noexcept;

    struct Standing;  // where one trajectory stands, in as few bytes as it takes

  private:
    void Work(std::int32_t thread, std::int32_t target, const std::atomic<bool>& stop);
    // Takes the bundles the threads have not yet taken on to `target`, into `counter`.
    void Count(PositionSink& counter, std::int32_t target, const std::atomic<bool>& stop);
    Standing* BundleStanding(std::int32_t bundle);
    // Calls visit(k, standing) for every trajectory set up, k from 0, in order, until it
    // returns true; returns whether one did.
    template <class Visit>
    bool AnySetUp(Visit&& visit) const;
    std::int64_t PerBlock() const noexcept;

    StepSetup setup_;
    std::int32_t fineness_ = 1;
    std::int32_t trajectories_ = 1;  // those run: the request's range of them
    std::int32_t first_ = 0;         // the trajectories before the range
    std::int32_t whole_ = 1;         // the picture's, which share the Count
    std::int64_t rangeSteps_ = 0;    // the steps of the range, for the watcher
    bool numbered_ = false;          // failures name their trajectory (a render of several)
    std::int64_t total_ = 0;
    BundleShares shares_;
    // The trajectories' standings in blocks of kBundlesPerBlock bundles, each made when a
    // pass first takes one of its bundles.
    std::vector<std::unique_ptr<Standing[]>> blocks_;
    std::mutex blocksMutex_;
    // One set per thread, summed when asked, or for a large picture one set for all.
    std::vector<DensityCounts> counters_;
    std::unique_ptr<SharedCounters> shared_;
    std::atomic<std::int32_t> nextBundle_{0};
    std::atomic<std::int64_t> stepsDone_{0};
    std::atomic<std::int64_t> stepsDrawn_{0};
    std::atomic<std::int64_t> setUp_{0};
};

}  // namespace render
