/*
 * Advances a group of trajectories together for the steps they all share, then finishes each one
 * separately with AttractorRun. The points vector carries the state between the two phases: the
 * lockstep writes back the last step that all lanes completed, and the single runs resume from
 * there with the same step index. Both phases draw into one sink and add to the same step
 * counters, so neither may count a step the other has counted.
 */
#include "render/trajectory_bundle.h"

#include <algorithm>
#include <array>

#include "render/step_arithmetic.h"
#include "render/view.h"

namespace render {

namespace {

using namespace step_arithmetic;

// Steps per batch: positions of all lanes are gathered, then counted.
constexpr int kBundleBatch = 256;

// One array per coordinate; index l means the same trajectory in all three.
template <int Lanes>
struct LaneState {
    std::array<double, Lanes> x;
    std::array<double, Lanes> y;
    std::array<double, Lanes> z;
};

// The steps of every lane in lockstep, each computed exactly as IntegrateBatch computes it,
// until `count` steps are done or any lane's step fails; returns the steps every lane
// completed. Positions go to out[step * Lanes + lane].
template <int Lanes, Placement ThePlacement>
int IntegrateLanes(const StepSetup& s, LaneState<Lanes>& lanes, gfx::Point* out,
                   int count) noexcept {
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Extended ts = TimeStep;
    // Forming this product once gives the same bits as forming it in every step, because the
    // single-trajectory step also multiplies the time step by a before anything else.
    const Extended tsa = ts * Extended{s.params.a};
    const Extended b = s.params.b;
    const Extended c = s.params.c;
    const Extended scale = s.pixelScale;
    int k = 0;
    for (; k < count; ++k) {
        // The new points stay apart until every lane has passed its checks. If one fails, lanes
        // still holds the previous step for all of them, which is the state a single run needs to
        // resume from.
        LaneState<Lanes> next;
        bool failed = false;
        for (int l = 0; l < Lanes; ++l) {
            const Extended x0 = lanes.x[l];
            const Extended y0 = lanes.y[l];
            const Extended z0 = lanes.z[l];
            const double nx = static_cast<double>((tsa * (y0 - x0)) + x0);
            const double ny = static_cast<double>(((((b - z0) * x0) - y0) * ts) + y0);
            const double nz = static_cast<double>((((x0 * y0) - (c * z0)) * ts) + z0);
            const std::int64_t px = TruncateOrIndefinite(Extended{nx} * scale);
            const std::int64_t py = TruncateOrIndefinite(Extended{ny} * scale);
            const std::int64_t pz = TruncateOrIndefinite(Extended{nz} * scale);
            bool laneFailed = AnyOf(IsInfinite(nx), IsInfinite(ny), IsInfinite(nz),
                                    px == kIndefinite, py == kIndefinite, pz == kIndefinite);
            if constexpr (ThePlacement == Placement::Turned) {
                const std::array<double, 2> turned = TurnedPoint({nx, ny, nz}, *s.viewRows);
                const std::int64_t tx = TruncateOrIndefinite(Extended{turned[0]} * scale);
                const std::int64_t ty = TruncateOrIndefinite(Extended{turned[1]} * scale);
                laneFailed = laneFailed || AnyOf(tx == kIndefinite, ty == kIndefinite);
                out[k * Lanes + l] = Project<Placement::XY>(s, tx, ty, 0);
            } else {
                // Positions are stored before the step is known to be good. Those of a failed step
                // lie past the returned count, so the caller must not read beyond it.
                out[k * Lanes + l] = Project<ThePlacement>(s, px, py, pz);
            }
            failed = failed || laneFailed;
            next.x[l] = nx;
            next.y[l] = ny;
            next.z[l] = nz;
        }
        if (failed) {
            break;
        }
        lanes = next;
    }
    return k;
}

// Chooses the placement once per batch, which keeps that test out of the loop over steps and
// lanes.
template <int Lanes>
int IntegrateLanesPlaced(const StepSetup& s, LaneState<Lanes>& lanes, gfx::Point* out,
                         int count) noexcept {
    switch (PlacementOf(s)) {
        case Placement::ZY:
            return IntegrateLanes<Lanes, Placement::ZY>(s, lanes, out, count);
        case Placement::XZ:
            return IntegrateLanes<Lanes, Placement::XZ>(s, lanes, out, count);
        case Placement::Turned:
            return IntegrateLanes<Lanes, Placement::Turned>(s, lanes, out, count);
        case Placement::XY:
        case Placement::None:
            break;
    }
    return IntegrateLanes<Lanes, Placement::XY>(s, lanes, out, count);
}

// The lockstep part of a bundle: all lanes from step 0 up to `common` steps, or to the batch
// in which a lane fails or to a stop. Returns the steps every lane completed.
template <int Lanes>
std::int32_t RunLockstep(const StepSetup& setup, std::span<Point3> points, std::int32_t common,
                         PositionSink& sink, std::atomic<std::int64_t>& stepsDone,
                         const std::atomic<bool>& stop, BundleOutcome& outcome) {
    LaneState<Lanes> lanes;
    for (int l = 0; l < Lanes; ++l) {
        lanes.x[l] = points[l].x;
        lanes.y[l] = points[l].y;
        lanes.z[l] = points[l].z;
    }
    std::array<gfx::Point, kBundleBatch * Lanes> positions;
    std::int32_t i = 0;
    while (i < common && !stop.load(std::memory_order_relaxed)) {
        const int count = static_cast<int>(std::min<std::int64_t>(kBundleBatch, common - i));
        const int completed = IntegrateLanesPlaced<Lanes>(setup, lanes, positions.data(), count);
        // Steps before the transient's end only move the pen, which counting does not use.
        const int undrawn = static_cast<int>(
            std::clamp<std::int64_t>(std::int64_t{TransientSteps} - i, 0, completed));
        // Each step fills Lanes consecutive entries, so skipping steps means skipping whole
        // groups: with 8 lanes and 10 undrawn steps, drawing starts at entry 80.
        if (undrawn < completed) {
            sink.Draw(
                std::span<const gfx::Point>(positions.data() + undrawn * Lanes,
                                            static_cast<std::size_t>(completed - undrawn) * Lanes));
            outcome.stepsDrawn += std::int64_t{completed - undrawn} * Lanes;
        }
        // A cut-short batch still counts its completed steps, so i always matches the points held
        // in lanes.
        i += completed;
        outcome.stepsRun += std::int64_t{completed} * Lanes;
        stepsDone.fetch_add(std::int64_t{completed} * Lanes, std::memory_order_relaxed);
        if (completed < count) {
            break;  // a lane fails in the next step: each lane goes on alone
        }
    }
    for (int l = 0; l < Lanes; ++l) {
        points[l] = {lanes.x[l], lanes.y[l], lanes.z[l]};
    }
    return i;
}

// Maps the run-time lane count to a template argument: the fold compares lanes with 1, 2 and so on
// up to the sequence's length, and runs the one that matches. A count outside that range runs
// nothing and returns 0, so callers clamp it first.
template <std::size_t... L>
std::int32_t RunLockstepOf(std::int32_t lanes, const StepSetup& setup, std::span<Point3> points,
                           std::int32_t common, PositionSink& sink,
                           std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop,
                           BundleOutcome& outcome, std::index_sequence<L...>) {
    std::int32_t done = 0;
    ((lanes == static_cast<std::int32_t>(L + 1)
          ? void(done = RunLockstep<static_cast<int>(L + 1)>(setup, points, common, sink, stepsDone,
                                                             stop, outcome))
          : void()),
     ...);
    return done;
}

}  // namespace

Point3 TrajectoryStart(std::int32_t k) noexcept {
    const double offset = 0.001 * static_cast<double>(k - 1);
    return {StartPoint.x + offset, StartPoint.y, StartPoint.z};
}

// The shares add up to count: 10 steps among 3 trajectories give 4, 3 and 3. The guard also keeps
// a zero divisor from the division.
std::int32_t TrajectorySteps(std::int32_t count, std::int32_t trajectories,
                             std::int32_t k) noexcept {
    if (count <= 0 || trajectories <= 0) {
        return 0;
    }
    return count / trajectories + (k - 1 < count % trajectories ? 1 : 0);
}

BundleShares ShareTrajectories(std::int32_t trajectories, std::int32_t threads) noexcept {
    trajectories = std::max(trajectories, 1);
    threads = std::max(threads, 1);
    BundleShares shares;
    // Both divisions round up. 20 trajectories on 4 threads give 5 lanes in 4 bundles; on 2
    // threads the 10 lanes wanted are capped at 8, giving 3 bundles, the last with 4 trajectories.
    // 3 trajectories on 8 threads give 3 bundles of one lane and use 3 threads.
    shares.lanes = std::clamp((trajectories + threads - 1) / threads, 1, kBundleLanes);
    shares.bundles = (trajectories + shares.lanes - 1) / shares.lanes;
    shares.threads = std::min(threads, shares.bundles);
    return shares;
}

BundleOutcome RunBundle(const StepSetup& setup, std::int32_t trajectories, std::int32_t first,
                        std::int32_t lanes, PositionSink& sink,
                        std::atomic<std::int64_t>& stepsDone, const std::atomic<bool>& stop) {
    BundleOutcome outcome;
    lanes = std::clamp(lanes, 1, kBundleLanes);
    std::vector<Point3> points(static_cast<std::size_t>(lanes));
    // The lockstep may go no further than the smallest share in the bundle. With shares of 4, 3
    // and 3 it covers steps 0 to 2, and the first lane takes step 3 alone.
    std::int32_t common = std::numeric_limits<std::int32_t>::max();
    for (std::int32_t l = 0; l < lanes; ++l) {
        points[static_cast<std::size_t>(l)] = TrajectoryStart(first + l);
        common = std::min(common, TrajectorySteps(setup.params.Count, trajectories, first + l));
    }
    const std::int32_t done = RunLockstepOf(lanes, setup, points, common, sink, stepsDone, stop,
                                            outcome, std::make_index_sequence<kBundleLanes>());
    // The rest of each lane alone: the step after the lockstep's end (the extra step some
    // trajectories have), or everything from a failing batch on, where the single run finds
    // the failing step exactly.
    outcome.failures.resize(points.size());
    // Starting from the lockstep's points gives a valid last point to lanes that have no steps
    // left and to those a stop leaves unfinished.
    outcome.lastPoints = points;
    for (std::int32_t l = 0; l < lanes; ++l) {
        const auto lane = static_cast<std::size_t>(l);
        const std::int32_t steps = TrajectorySteps(setup.params.Count, trajectories, first + l);
        if (done >= steps) {
            continue;
        }
        if (stop.load(std::memory_order_relaxed)) {
            outcome.stopped = true;
            break;
        }
        // Passing done as the step index continues the transient instead of starting it again.
        // When the transient is already over, a placed run moves the pen to its first position and
        // also draws it, so that step is not lost.
        AttractorRun run(setup, sink, points[lane], done);
        outcome.failures[lane] = run.RunUntil(steps);
        // The lockstep has already counted the first done steps of this lane, so only the steps
        // beyond them are added.
        outcome.stepsRun += run.StepIndex() - done;
        outcome.stepsDrawn += run.StepsDrawn();
        stepsDone.fetch_add(run.StepIndex() - done, std::memory_order_relaxed);
        outcome.lastPoints[lane] = run.CurrentPoint();
    }
    // This also reports a stop that ended the lockstep, and one set after the last lane had
    // finished.
    outcome.stopped = outcome.stopped || stop.load(std::memory_order_relaxed);
    return outcome;
}

}  // namespace render
