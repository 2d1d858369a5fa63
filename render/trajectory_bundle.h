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

#include "render/params.h"
#include "render/render.h"
#include "render/trajectory.h"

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

}  // namespace render
