// Several trajectories of one density render, computed side by side. One trajectory is a
// chain of dependent extended-precision operations, each waiting for the one before; a few
// independent trajectories stepped together fill the time the arithmetic units would wait.
// Each trajectory's steps are exactly those it would take alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/engine/params.h"
#include "render/engine/render.h"
#include "render/engine/trajectory.h"

namespace render {

// Trajectory k (numbered from 1) of a render that shares its Count among several starts at
// (0.1 + 0.001 × (k − 1), 0, 0), the product and the sum each rounded to a double; so
// trajectory 1 starts where a render of one does.
Point3 TrajectoryStart(std::int32_t k) noexcept;

// The steps of trajectory k when `trajectories` share `count`: count / trajectories each, and
// one more for the first count % trajectories of them. Each has its own transient.
std::int32_t TrajectorySteps(std::int32_t count, std::int32_t trajectories,
                             std::int32_t k) noexcept;

// The trajectories that get steps: past `count` of them the others would have none, and each
// of the first `count` has one step either way.
std::int32_t TrajectoriesWithSteps(std::int32_t count, std::int32_t trajectories) noexcept;

// The most trajectories stepped together.
inline constexpr std::int32_t kBundleLanes = 8;

// How the trajectories are shared out: bundles of up to kBundleLanes, as many as there are
// threads where that leaves each bundle smaller, so that every thread gets one.
struct BundleShares {
    std::int32_t lanes = 1;  // trajectories in every bundle but perhaps the last
    std::int32_t bundles = 1;
    std::int32_t threads = 1;  // threads with work, each counting into counters of its own
};
BundleShares ShareTrajectories(std::int32_t trajectories, std::int32_t threads) noexcept;

struct BundleOutcome {
    std::int64_t stepsRun = 0;
    std::int64_t stepsDrawn = 0;
    // The failure of each trajectory of the bundle that failed, in the order given.
    std::vector<std::optional<RenderFailure>> failures;
    std::vector<Point3> lastPoints;  // each trajectory's last point computed without failure
    bool stopped = false;            // `stop` was seen before the end
};

// How a bundle's lockstep is computed. Both give the same steps to the last bit; the x87 choice
// is there to check the vector arithmetic against.
enum class LockstepArithmetic {
    Fastest,  // the vector unit where it serves (see wide_lanes.h), the x87 unit elsewhere
    X87,
};

// Runs the trajectories numbered `first` to `first + lanes - 1` (lanes at most kBundleLanes)
// of a render of `trajectories` sharing setup.params.Count, into `sink`. `stepsDone` grows
// by the steps computed as they go; a set `stop` ends the run between batches.
BundleOutcome RunBundle(const StepSetup& setup, std::int32_t trajectories, std::int32_t first,
                        std::int32_t lanes, PositionSink& sink,
                        std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                        LockstepArithmetic arithmetic = LockstepArithmetic::Fastest);

// Where one trajectory of a render stands, so that it can be taken further later: a render
// made in several passes counts exactly the steps of one made at once.
struct TrajectoryProgress {
    Point3 point;                          // the point the last step stored, or the start
    std::int32_t step = 0;                 // the steps done
    std::int32_t steps = 0;                // its share of the Count
    std::optional<RenderFailure> failure;  // set once a step failed; it goes no further

    bool Finished() const noexcept { return failure.has_value() || step >= steps; }
};

// Trajectories `first` to `first + lanes - 1` of a render of `trajectories` sharing `count`,
// at their starts.
std::vector<TrajectoryProgress> StartTrajectories(std::int32_t count, std::int32_t trajectories,
                                                  std::int32_t first, std::int32_t lanes);

// Takes each of up to kBundleLanes trajectories on to `target` steps or its end, in lockstep
// while they stand together, into `sink`. A set `stop` leaves each lane where it got to, ready
// to be taken further. The outcome counts the steps of this call; its failures and last
// points are in `lanes`.
BundleOutcome AdvanceBundle(const StepSetup& setup, std::span<TrajectoryProgress> lanes,
                            std::int32_t target, PositionSink& sink,
                            std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                            LockstepArithmetic arithmetic = LockstepArithmetic::Fastest);

}  // namespace render
