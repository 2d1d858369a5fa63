/*
 * Steps each trajectory through AttractorRun, finds the maxima of z and the plane crossings among
 * its drawn steps, and turns them into picture counts, kept events or a bounding box. CountMaps
 * builds one MapWork, whose threads draw trajectory numbers from a shared counter; RunTrajectory
 * hands what is found to a callback, which keeps events and gathers pixel positions. Note records
 * each trajectory under a mutex, and the threads' counters are summed after they have joined.
 * MeasureMapExtent uses the same RunTrajectory and MapPoints on the calling thread alone.
 */
#include "render/engine/trajectory_maps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "render/engine/position_sinks.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"

namespace render {

namespace {

// 262,144 steps: the longest a trajectory goes on after `stop` is set, and the grain in which the
// progress grows.
constexpr std::int32_t kStepsBetweenLooks = 1 << 18;
constexpr std::chrono::milliseconds kWatchInterval{20};

// The steps are placed only so that they fail where the render's would; nothing is drawn.
class NoPositions final : public PositionSink {
  public:
    void MoveTo(gfx::Point) override {}
    void Draw(std::span<const gfx::Point>) override {}
};

// A map's point in the picture: u across and v up, placed by floor as the x-y plane places a
// point of a density picture, at the setup's fineness.
class MapPlacer {
  public:
    explicit MapPlacer(const StepSetup& setup) noexcept
        : scale_(setup.pixelScale),
          left_(std::int64_t{setup.halfWidth} + setup.offsetLeft),
          top_(std::int64_t{setup.halfHeight} + setup.offsetTop) {}

    // The pixel may still lie outside the picture; only what a 32-bit coordinate cannot hold is
    // refused. With scale 10, (0.25, 0.05) goes floor(2.5) = 2 columns right of left_ and, by
    // floor(-0.5) = -1, one row above top_.
    std::optional<gfx::Point> operator()(double u, double v) const noexcept {
        // Far past any picture's side, and past what an integer holds: not placed.
        constexpr long double kFar = 0x1p40L;
        const long double across = std::floor(scale_ * u);
        const long double down = std::floor(-(scale_ * v));
        // Written as a negated `<` so that a NaN, for which each comparison is false, is refused
        // along with the infinities; the casts below would be undefined for either.
        if (!(std::fabs(across) < kFar && std::fabs(down) < kFar)) {
            return std::nullopt;
        }
        const std::int64_t x = left_ + static_cast<std::int64_t>(across);
        const std::int64_t y = top_ + static_cast<std::int64_t>(down);
        constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
        if (x < kLow || x > kHigh || y < kLow || y > kHigh) {
            return std::nullopt;
        }
        return gfx::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    }

  private:
    long double scale_;
    std::int64_t left_;
    std::int64_t top_;
};

// The picture's points of one trajectory as its events come: a map's (z_k, z_k+1), a
// section's crossing in the plane's other two coordinates.
class MapPoints {
  public:
    MapPoints(DrawType type, Axis axis) noexcept : type_(type), axis_(axis) {}

    // Needs a trajectory's events in step order. The first maximum is only remembered, so n maxima
    // give n − 1 points: 30, 35, 33 put (30, 35) and then (35, 33).
    template <typename Put>
    void Take(const EventFinder::Found& found, Put&& put) {
        if (type_ == DrawType::Map && found.maximum) {
            if (lastMaximum_) {
                put(*lastMaximum_, found.maximum->point.z);
            }
            lastMaximum_ = found.maximum->point.z;
        }
        if (type_ == DrawType::Section && found.crossing) {
            const Point3& p = found.crossing->point;
            switch (axis_) {
                case Axis::X:
                    put(p.y, p.z);
                    break;
                case Axis::Y:
                    put(p.x, p.z);
                    break;
                case Axis::Z:
                    put(p.x, p.y);
                    break;
            }
        }
    }

  private:
    DrawType type_;
    Axis axis_;
    // Empty until the first maximum. Each trajectory needs a MapPoints of its own, or the last
    // maximum of one would be paired with the first of the next.
    std::optional<double> lastMaximum_;
};

struct TrajectoryRun {
    std::int64_t stepsRun = 0;
    std::int64_t stepsDrawn = 0;
    Point3 lastPoint;
    std::optional<RenderFailure> failure;
    bool stopped = false;
};

// Trajectory k's first `steps` steps, as the render steps it (the setup's placement decides
// where a step fails), each found event handed to `take`. Looks at `stop` every so often.
template <typename Take>
TrajectoryRun RunTrajectory(const StepSetup& setup, const SectionPlane& plane, std::int32_t k,
                            std::int32_t steps, Take&& take, std::atomic<std::int64_t>& stepsDone,
                            const std::atomic<bool>& stop) {
    NoPositions nowhere;
    EventFinder finder(plane);
    const StepObserver observer = [&](const StepBatch& batch) {
        // Points before firstDrawn are passed over, so no event comes from a step that is not
        // drawn. Index 3 of a batch with firstStep 1000 is handed on as step 1003.
        for (std::size_t i = batch.firstDrawn; i < batch.points.size(); ++i) {
            take(finder.Add(batch.firstStep + static_cast<std::int32_t>(i), batch.points[i]));
        }
    };
    AttractorRun run(setup, nowhere, TrajectoryStart(k), 0, &observer);
    TrajectoryRun outcome;
    while (run.StepIndex() < steps && !outcome.failure) {
        if (stop.load(std::memory_order_relaxed)) {
            outcome.stopped = true;
            break;
        }
        const std::int32_t before = run.StepIndex();
        // Added in 64 bits, since `before` plus a batch can pass the 32-bit range when `steps` is
        // near its top. For 600,000 steps the batches end at 262,144, 524,288 and 600,000.
        const auto end = static_cast<std::int32_t>(
            std::min<std::int64_t>(steps, std::int64_t{before} + kStepsBetweenLooks));
        outcome.failure = run.RunUntil(end);
        stepsDone.fetch_add(run.StepIndex() - before, std::memory_order_relaxed);
    }
    outcome.stepsRun = run.StepIndex();
    outcome.stepsDrawn = run.StepsDrawn();
    outcome.lastPoint = run.CurrentPoint();
    return outcome;
}

std::int32_t Fineness(const RenderRequest& request) noexcept {
    return CountsPixels(request.type) ? std::clamp(request.density.supersample, 1, kMaxSupersample)
                                      : 1;
}

std::int32_t TrajectoriesOf(const RenderRequest& request) noexcept {
    return CountsPixels(request.type) ? std::max(request.trajectories, 1) : 1;
}

// What every thread shares: the next trajectory to take, the progress, and what is summed.
class MapWork {
  public:
    // Keeps a reference to the request, which must outlive this object. withSteps_ is worked out
    // from count_ and trajectories_, so it has to stay declared after them.
    explicit MapWork(const RenderRequest& request)
        : request_(request),
          setup_(StepSetupOf(request, Fineness(request))),
          count_(std::max(request.params.Count, 0)),
          trajectories_(TrajectoriesOf(request)),
          withSteps_(TrajectoriesWithSteps(count_, trajectories_)),
          picture_(request.type == DrawType::Map || request.type == DrawType::Section) {
        if (picture_) {
            result_.counts = DensityCounts(std::max(request.width, 0), std::max(request.height, 0));
        }
        // One slot for each trajectory, even those without steps, made before a thread starts:
        // each worker then writes only to the slot of its own k, with no lock and no resizing.
        if (request.keepMaxima || request.keepCrossings) {
            result_.events.resize(static_cast<std::size_t>(trajectories_));
        }
        result_.lastPoint = TrajectoryStart(1);
    }

    // As many as a density picture of these trajectories counts on, each with counters of its
    // own: the memory weighed for it.
    std::int32_t Threads() const noexcept {
        return ShareTrajectories(withSteps_, request_.threads).threads;
    }

    // One thread's share: trajectories taken in turn, counted into `counts`.
    void Work(DensityCounts& counts) {
        DensityCounter counter(counts, Fineness(request_));
        const MapPlacer place(setup_);
        std::vector<gfx::Point> positions;
        // fetch_add gives each number to one thread only, so a thread that gets short trajectories
        // simply takes more of them. A failed trajectory does not end the loop; only running out
        // of numbers or stop_ does.
        for (std::int32_t k = next_.fetch_add(1); k <= withSteps_ && !stop_.load();
             k = next_.fetch_add(1)) {
            TrajectoryEvents* kept =
                result_.events.empty() ? nullptr : &result_.events[static_cast<std::size_t>(k - 1)];
            MapPoints points(request_.type, request_.section.axis);
            const auto take = [&](const EventFinder::Found& found) {
                if (kept != nullptr && request_.keepMaxima && found.maximum) {
                    kept->maxima.push_back(*found.maximum);
                }
                if (kept != nullptr && request_.keepCrossings && found.crossing) {
                    kept->crossings.push_back(*found.crossing);
                }
                if (picture_) {
                    points.Take(found, [&](double u, double v) {
                        if (const std::optional<gfx::Point> p = place(u, v)) {
                            positions.push_back(*p);
                        }
                    });
                    if (positions.size() >= 4096) {
                        counter.Draw(positions);
                        positions.clear();
                    }
                }
            };
            const TrajectoryRun run =
                RunTrajectory(setup_, request_.section, k,
                              TrajectorySteps(count_, trajectories_, k), take, stepsDone_, stop_);
            Note(k, run);
        }
        // Counts the last, partly filled lot; a stopped thread comes through here too.
        counter.Draw(positions);
    }

    // Runs every trajectory, the calling thread watching the progress when there is a watcher.
    RenderResult Finish() {
        const std::int32_t threads = Threads();
        // The first thread counts into the picture's counters, the others into their own,
        // summed at the end.
        std::vector<DensityCounts> others;
        for (std::int32_t t = 1; picture_ && t < threads; ++t) {
            others.emplace_back(result_.counts.width, result_.counts.height);
        }
        const auto countsOf = [&](std::int32_t t) -> DensityCounts& {
            return t == 0 || !picture_ ? result_.counts : others[static_cast<std::size_t>(t - 1)];
        };
        if (threads == 1 && !request_.watcher) {
            Work(result_.counts);
            return Done();
        }
        std::exception_ptr error;
        std::mutex finishing;
        std::condition_variable finished;
        std::int32_t running = threads;
        {
            // Leaving this block joins the workers, so `error` and `others` are read below with no
            // thread still writing. `workers` is declared before `lock`, so the lock is released
            // before the joins.
            std::vector<std::jthread> workers;
            for (std::int32_t t = 0; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    try {
                        Work(countsOf(t));
                    } catch (...) {
                        // An exception leaving a thread's function would end the program, so it is
                        // kept for the calling thread, and stop_ makes the other workers give up.
                        // This guard ends with the catch block, before the same non-recursive
                        // mutex is locked again below.
                        const std::lock_guard lock(finishing);
                        error = std::current_exception();
                        stop_.store(true);
                    }
                    const std::lock_guard lock(finishing);
                    if (--running == 0) {
                        finished.notify_all();
                    }
                });
            }
            std::unique_lock lock(finishing);
            // wait_for gives false when the interval passes with workers still running, so each
            // turn of the loop is one look at the progress.
            while (!finished.wait_for(lock, kWatchInterval, [&] { return running == 0; })) {
                // The watcher is called with the mutex free, or workers ready to finish would wait
                // for it. Once stop_ is set it is not asked again.
                lock.unlock();
                if (request_.watcher && !stop_.load() &&
                    !request_.watcher(stepsDone_.load(), count_)) {
                    stop_.store(true);
                    stopped_ = true;
                }
                lock.lock();
            }
        }
        if (error) {
            std::rethrow_exception(error);
        }
        for (const DensityCounts& counts : others) {
            for (std::size_t i = 0; i < counts.counts.size(); ++i) {
                result_.counts.counts[i] += counts.counts[i];
            }
        }
        return Done();
    }

  private:
    void Note(std::int32_t k, const TrajectoryRun& run) {
        const std::lock_guard lock(mutex_);
        stepsRun_ += run.stepsRun;
        stepsDrawn_ += run.stepsDrawn;
        stopped_ = stopped_ || run.stopped;
        if (k == 1) {
            result_.lastPoint = run.lastPoint;
        }
        // Threads finish in any order, so the lowest-numbered failure is kept: if 5 is noted
        // first, a later failure of 3 replaces it. A render of one trajectory reports number 0.
        if (run.failure && (!result_.failure || k < failedTrajectory_)) {
            failedTrajectory_ = k;
            result_.failure = run.failure;
            result_.failure->trajectory = trajectories_ > 1 ? k : 0;
        }
    }

    RenderResult Done() {
        // The trajectories' shares add up to count_, so the 64-bit sums fit in 32 bits.
        result_.stepsRun = static_cast<std::int32_t>(stepsRun_);
        result_.stepsDrawn = static_cast<std::int32_t>(stepsDrawn_);
        if (stopped_) {
            result_.status = RenderResult::Status::Interrupted;
        } else if (result_.failure) {
            result_.status = RenderResult::Status::Failed;
        }
        return std::move(result_);
    }

    const RenderRequest& request_;
    StepSetup setup_;
    std::int32_t count_;
    std::int32_t trajectories_;
    std::int32_t withSteps_;
    bool picture_;
    RenderResult result_;
    std::atomic<std::int32_t> next_{1};
    std::atomic<std::int64_t> stepsDone_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::int64_t stepsRun_ = 0;
    std::int64_t stepsDrawn_ = 0;
    std::int32_t failedTrajectory_ = 0;
    bool stopped_ = false;
};

}  // namespace

RenderResult CountMaps(const RenderRequest& request) {
    MapWork work(request);
    return work.Finish();
}

ExtentRun MeasureMapExtent(const RenderRequest& request, const KeepMeasuring& keepGoing) {
    ExtentRun run;
    const StepSetup setup = StepSetupOf(request, 1);
    const std::int32_t trajectories = TrajectoriesOf(request);
    const std::int32_t count = std::max(request.params.Count, 0);
    const std::int32_t looked = std::min(count, kFramingSteps);
    // The box starts inside out, left = +∞ and right = −∞, so the first point sets all four sides
    // and a box that got no point can be told at the end.
    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    double top = left;
    double bottom = -left;
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::int64_t lookedAt = 0;
    for (std::int32_t k = 1; k <= TrajectoriesWithSteps(count, trajectories); ++k) {
        MapPoints points(request.type, request.section.axis);
        const auto take = [&](const EventFinder::Found& found) {
            points.Take(found, [&](double u, double v) {
                left = std::min(left, u);
                right = std::max(right, u);
                top = std::min(top, -v);
                bottom = std::max(bottom, -v);
            });
            // Events are counted across all trajectories and the caller is asked at each 4096th.
            // `stop` takes effect at RunTrajectory's next look, not at once.
            if (keepGoing && ++lookedAt % 4096 == 0 && !keepGoing()) {
                stop.store(true);
            }
        };
        // The transient and then this trajectory's part of the steps looked at, but no more than
        // its render would take. With 1,000 looked at by 3 trajectories, the first adds 334 and
        // the others 333.
        const std::int32_t steps = static_cast<std::int32_t>(std::min<std::int64_t>(
            TrajectorySteps(count, trajectories, k),
            std::int64_t{TransientSteps} + TrajectorySteps(looked, trajectories, k)));
        const TrajectoryRun one = RunTrajectory(setup, request.section, k, steps, take, done, stop);
        // `stop` is checked as well because it may be set in a trajectory's last batch, after
        // which RunTrajectory does not look again.
        if (one.stopped || stop.load()) {
            run.stopped = true;
            return run;
        }
        if (one.failure) {
            run.failure = one.failure;
            run.failure->trajectory = trajectories > 1 ? k : 0;
            return run;
        }
    }
    // False when no point was found, left still being +∞, and when a side's length overflows a
    // double; the extent then stays as ExtentRun made it.
    if (left <= right && top <= bottom && std::isfinite(right - left) &&
        std::isfinite(bottom - top)) {
        run.extent = {left, right, top, bottom, false, false, false};
    }
    return run;
}

}  // namespace render
