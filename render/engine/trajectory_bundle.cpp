#include "render/engine/trajectory_bundle.h"

#include <algorithm>
#include <array>

#include "render/engine/step_arithmetic.h"
#include "render/engine/wide_lanes.h"

namespace render {

namespace {

using namespace step_arithmetic;

static_assert(kBundleLanes <= kWideMostLanes, "a bundle fits the vector lockstep");

// Steps per batch: positions of all lanes are gathered, then counted.
constexpr int kBundleBatch = 256;

template <int Lanes>
struct LaneState {
    std::array<double, Lanes> x;
    std::array<double, Lanes> y;
    std::array<double, Lanes> z;
};

// The steps of every lane in lockstep, each computed exactly as IntegrateBatch computes it,
// until `count` steps are done or any lane's step fails; returns the steps every lane
// completed. Positions go to out[step * Lanes + lane].
template <int Lanes, Placement ThePlacement, bool Floored>
int IntegrateLanes(const StepSetup& s, LaneState<Lanes>& lanes, gfx::Point* out,
                   int count) noexcept {
    StepConstants constants = ConstantsOf(s);
    int k = 0;
    for (; k < count; ++k) {
        ReadFromMemoryEachStep(constants);
        LaneState<Lanes> next;
        bool failed = false;
        for (int l = 0; l < Lanes; ++l) {
            Point3 point;
            const bool laneFailed = X87Step<ThePlacement, Floored>(
                s, constants, lanes.x[l], lanes.y[l], lanes.z[l], point, out[k * Lanes + l]);
            next.x[l] = point.x;
            next.y[l] = point.y;
            next.z[l] = point.z;
            failed = failed || laneFailed;
        }
        if (failed) {
            break;
        }
        lanes = next;
    }
    return k;
}

template <int Lanes>
int IntegrateLanesPlaced(const StepSetup& s, LaneState<Lanes>& lanes, gfx::Point* out,
                         int count) noexcept {
    return WithStepKind<false>(PlacementOf(s), s.floorPixels, [&](auto placement, auto floored) {
        return IntegrateLanes<Lanes, placement(), floored()>(s, lanes, out, count);
    });
}

// The lockstep part of a bundle of `lanes` trajectories: all of them from step `from` up to
// `common` steps, or to the batch in which a lane fails or to a stop. `integrate(positions, count)`
// steps every lane by up to `count` steps, puts the positions at positions[step × lanes +
// lane] and returns the steps every lane completed. Returns the steps every lane completed.
// Nothing is drawn when the render places no point ("any other" plane), as alone.
template <class Integrate>
std::int32_t RunBatches(const StepSetup& setup, std::int32_t lanes, Integrate&& integrate,
                        std::int32_t from, std::int32_t common, PositionSink& sink,
                        std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                        BundleOutcome& outcome) {
    const bool placed = PlacementOf(setup) != Placement::None;
    std::vector<gfx::Point> positions(static_cast<std::size_t>(kBundleBatch) *
                                      static_cast<std::size_t>(lanes));
    std::int32_t i = from;
    while (i < common && !stop.load(std::memory_order_relaxed)) {
        const int count = static_cast<int>(std::min<std::int64_t>(kBundleBatch, common - i));
        const int completed = integrate(positions.data(), count);
        // Steps before the transient's end only move the pen, which counting does not use.
        const int undrawn = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{TransientSteps} - i, 0, completed));
        if (placed && undrawn < completed) {
            sink.Draw(std::span<const gfx::Point>(
                positions.data() + static_cast<std::ptrdiff_t>(undrawn) * lanes,
                static_cast<std::size_t>(completed - undrawn) * static_cast<std::size_t>(lanes)));
            outcome.stepsDrawn += std::int64_t{completed - undrawn} * lanes;
        }
        i += completed;
        outcome.stepsRun += std::int64_t{completed} * lanes;
        stepsDone.fetch_add(std::int64_t{completed} * lanes, std::memory_order_relaxed);
        if (completed < count) {
            break;  // a lane fails in the next step: each lane goes on alone
        }
    }
    return i;
}

// The lockstep in the x87 arithmetic, Lanes at a time.
template <int Lanes>
std::int32_t RunLockstep(const StepSetup& setup, std::span<Point3> points, std::int32_t from,
                         std::int32_t common, PositionSink& sink,
                         std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                         BundleOutcome& outcome) {
    LaneState<Lanes> lanes;
    for (int l = 0; l < Lanes; ++l) {
        lanes.x[l] = points[l].x;
        lanes.y[l] = points[l].y;
        lanes.z[l] = points[l].z;
    }
    const std::int32_t done = RunBatches(
        setup, Lanes,
        [&](gfx::Point* positions, int count) {
            return IntegrateLanesPlaced<Lanes>(setup, lanes, positions, count);
        },
        from, common, sink, stepsDone, stop, outcome);
    for (int l = 0; l < Lanes; ++l) {
        points[l] = {lanes.x[l], lanes.y[l], lanes.z[l]};
    }
    return done;
}

// The lockstep in the vector unit, four lanes to a register. A register's spare lanes repeat
// the bundle's first trajectory: they fail only where it fails, and their positions are
// dropped.
std::int32_t RunWideLockstep(const StepSetup& setup, std::span<Point3> points, std::int32_t from,
                             std::int32_t common, PositionSink& sink,
                             std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                             BundleOutcome& outcome) {
    const auto lanes = static_cast<std::int32_t>(points.size());
    const int registers = (lanes + kWideRegisterLanes - 1) / kWideRegisterLanes;
    const int stride = registers * kWideRegisterLanes;
    WideLanes state;
    for (int l = 0; l < stride; ++l) {
        const Point3& p = points[static_cast<std::size_t>(l < lanes ? l : 0)];
        state.x[l] = p.x;
        state.y[l] = p.y;
        state.z[l] = p.z;
    }
    std::vector<gfx::Point> padded(stride == lanes ? 0 : kBundleBatch * stride);
    const std::int32_t done = RunBatches(
        setup, lanes,
        [&](gfx::Point* positions, int count) {
            if (stride == lanes) {
                return IntegrateWideLanes(setup, state, registers, positions, count).completed;
            }
            const int completed =
                IntegrateWideLanes(setup, state, registers, padded.data(), count).completed;
            for (int k = 0; k < completed; ++k) {
                std::copy_n(padded.data() + static_cast<std::ptrdiff_t>(k) * stride, lanes,
                            positions + static_cast<std::ptrdiff_t>(k) * lanes);
            }
            return completed;
        },
        from, common, sink, stepsDone, stop, outcome);
    for (std::int32_t l = 0; l < lanes; ++l) {
        points[static_cast<std::size_t>(l)] = {state.x[l], state.y[l], state.z[l]};
    }
    return done;
}

template <std::size_t... L>
std::int32_t RunLockstepOf(std::int32_t lanes, const StepSetup& setup, std::span<Point3> points,
                           std::int32_t from, std::int32_t common, PositionSink& sink,
                           std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                           BundleOutcome& outcome, std::index_sequence<L...>) {
    std::int32_t done = 0;
    ((lanes == static_cast<std::int32_t>(L + 1)
          ? void(done = RunLockstep<static_cast<int>(L + 1)>(setup, points, from, common, sink,
                                                             stepsDone, stop, outcome))
          : void()),
     ...);
    return done;
}

// Steps between a stop's checks for a trajectory going on alone.
constexpr std::int32_t kAloneChunk = 1 << 14;

// The lockstep of a bundle whose lanes all stand at the same step without a failure, up to
// `target` or the shortest lane's end; otherwise nothing.
void RunTogether(const StepSetup& setup, std::span<TrajectoryProgress> lanes, std::int32_t target,
                 PositionSink& sink, std::atomic<std::int64_t>& stepsDone,
                 const std::atomic<bool>& stop, LockstepArithmetic arithmetic,
                 BundleOutcome& outcome) {
    if (lanes.empty() || lanes.size() > static_cast<std::size_t>(kBundleLanes)) {
        return;
    }
    const std::int32_t from = lanes.front().step;
    std::int32_t common = target;
    for (const TrajectoryProgress& lane : lanes) {
        if (lane.failure || lane.step != from) {
            return;
        }
        common = std::min(common, lane.steps);
    }
    if (common <= from) {
        return;
    }
    std::vector<Point3> points;
    for (const TrajectoryProgress& lane : lanes) {
        points.push_back(lane.point);
    }
    const auto count = static_cast<std::int32_t>(lanes.size());
    const std::int32_t done =
        arithmetic == LockstepArithmetic::Fastest && WideLanesServe(setup)
            ? RunWideLockstep(setup, points, from, common, sink, stepsDone, stop, outcome)
            : RunLockstepOf(count, setup, points, from, common, sink, stepsDone, stop, outcome,
                            std::make_index_sequence<kBundleLanes>());
    for (std::size_t l = 0; l < lanes.size(); ++l) {
        lanes[l].point = points[l];
        lanes[l].step = done;
    }
}

}  // namespace

Point3 TrajectoryStart(std::int32_t k) noexcept {
    const double offset = 0.001 * static_cast<double>(k - 1);
    return {StartPoint.x + offset, StartPoint.y, StartPoint.z};
}

std::int32_t TrajectorySteps(std::int32_t count, std::int32_t trajectories,
                             std::int32_t k) noexcept {
    if (count <= 0 || trajectories <= 0) {
        return 0;
    }
    return count / trajectories + (k - 1 < count % trajectories ? 1 : 0);
}

std::int32_t TrajectoriesWithSteps(std::int32_t count, std::int32_t trajectories) noexcept {
    return std::clamp(trajectories, 1, std::max(count, 1));
}

BundleShares ShareTrajectories(std::int32_t trajectories, std::int32_t threads) noexcept {
    trajectories = std::max(trajectories, 1);
    threads = std::max(threads, 1);
    BundleShares shares;
    // In 64 bits: the largest count of trajectories plus a share must not wrap.
    const std::int64_t many = trajectories;
    shares.lanes = static_cast<std::int32_t>(
        std::clamp<std::int64_t>((many + threads - 1) / threads, 1, kBundleLanes));
    shares.bundles = static_cast<std::int32_t>((many + shares.lanes - 1) / shares.lanes);
    shares.threads = std::min(threads, shares.bundles);
    return shares;
}

BundleOutcome RunBundle(const StepSetup& setup, std::int32_t trajectories, std::int32_t first,
                        std::int32_t lanes, PositionSink& sink,
                        std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                        LockstepArithmetic arithmetic) {
    std::vector<TrajectoryProgress> progress = StartTrajectories(
        setup.params.Count, trajectories, first, std::clamp(lanes, 1, kBundleLanes));
    BundleOutcome outcome = AdvanceBundle(setup, progress, std::numeric_limits<std::int32_t>::max(),
                                          sink, stepsDone, stop, arithmetic);
    for (const TrajectoryProgress& lane : progress) {
        outcome.failures.push_back(lane.failure);
        outcome.lastPoints.push_back(lane.point);
    }
    return outcome;
}

std::vector<TrajectoryProgress> StartTrajectories(std::int32_t count, std::int32_t trajectories,
                                                  std::int32_t first, std::int32_t lanes) {
    std::vector<TrajectoryProgress> progress(static_cast<std::size_t>(std::max(lanes, 0)));
    for (std::int32_t l = 0; l < lanes; ++l) {
        TrajectoryProgress& lane = progress[static_cast<std::size_t>(l)];
        lane.point = TrajectoryStart(first + l);
        lane.steps = TrajectorySteps(count, trajectories, first + l);
    }
    return progress;
}

BundleOutcome AdvanceBundle(const StepSetup& setup, std::span<TrajectoryProgress> lanes,
                            std::int32_t target, PositionSink& sink,
                            std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                            LockstepArithmetic arithmetic) {
    BundleOutcome outcome;
    RunTogether(setup, lanes, target, sink, stepsDone, stop, arithmetic, outcome);
    // The rest of each lane alone: the step after the lockstep's end (the extra step some
    // trajectories have), or everything from a failing batch on, where the single run finds
    // the failing step exactly.
    for (TrajectoryProgress& lane : lanes) {
        const std::int32_t end = std::min(target, lane.steps);
        if (lane.failure || lane.step >= end) {
            continue;
        }
        AttractorRun run(setup, sink, lane.point, lane.step);
        while (!lane.failure && run.StepIndex() < end && !stop.load(std::memory_order_relaxed)) {
            const std::int32_t before = run.StepIndex();
            const std::int32_t drawn = run.StepsDrawn();
            lane.failure = run.RunUntil(static_cast<std::int32_t>(
                std::min<std::int64_t>(end, std::int64_t{before} + kAloneChunk)));
            outcome.stepsRun += run.StepIndex() - before;
            outcome.stepsDrawn += run.StepsDrawn() - drawn;
            stepsDone.fetch_add(run.StepIndex() - before, std::memory_order_relaxed);
        }
        lane.step = run.StepIndex();
        lane.point = run.CurrentPoint();
    }
    outcome.stopped = stop.load(std::memory_order_relaxed) &&
                      std::any_of(lanes.begin(), lanes.end(), [&](const TrajectoryProgress& lane) {
                          return !lane.failure && lane.step < std::min(target, lane.steps);
                      });
    return outcome;
}

}  // namespace render
