/*
 * Counts the drawn steps of many trajectories into per-pixel counters on several threads, in
 * passes that can be stopped and resumed. A pass sets a step target and resets nextBundle_; each
 * thread then claims bundles from it, loads their standings into lanes, advances them and writes
 * them back. Threads count into sets of their own or into one shared set, as the constructor
 * chose. The atomic tallies may be read during a pass; the methods that read standings belong
 * between passes, as they take no lock.
 */
#include "render/engine/progressive_density.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "render/engine/position_sinks.h"
#include "rtl/exceptions.h"

namespace render {

// A failure is kept as its kind: its step is the one the trajectory stands at, and its
// message follows from the kind.
struct ProgressiveDensity::Standing {
    // With the 32-bit step this fills eight bytes, so beside three doubles a Standing takes 32
    // bytes without padding: a million trajectories take 32 MB.
    enum class State : std::int32_t { Going, Overflowed, Invalid };
    Point3 point;
    std::int32_t step = 0;
    State state = State::Going;
};

namespace {

using Standing = ProgressiveDensity::Standing;

// Bundles set up together: few enough blocks to list, small enough to set up at once.
constexpr std::int32_t kBundlesPerBlock = 4096;

// The watcher's interval, as often as a chunk of steps would ask it.
constexpr std::chrono::milliseconds kWatchInterval{20};

// Expects a standing that has failed: one still Going would come back as InvalidOp. The
// trajectory's number is left for Failure to fill in.
RenderFailure FailureOf(const Standing& standing) {
    if (standing.state == Standing::State::Overflowed) {
        return {RenderFailure::Kind::Overflow, std::string(rtl::kFloatingPointOverflow),
                standing.step};
    }
    return {RenderFailure::Kind::InvalidOp, std::string(rtl::kInvalidFloatingPointOperation),
            standing.step};
}

// Keeps only the kind; FailureOf rebuilds the message from it and takes the step from the
// standing.
Standing::State StateOf(const std::optional<RenderFailure>& failure) noexcept {
    if (!failure) {
        return Standing::State::Going;
    }
    return failure->kind == RenderFailure::Kind::Overflow ? Standing::State::Overflowed
                                                          : Standing::State::Invalid;
}

// A common step target for every trajectory keeps a bundle's lanes in lockstep; the last
// pass's target covers the one extra step the first Count % K trajectories have.
std::int32_t StepTarget(std::int64_t totalSteps, std::int64_t total, std::int32_t trajectories) {
    // Rounds up: 10 steps over 4 trajectories give (10 + 3) / 4 = 3, the longest share, and a pass
    // to 5 gives (5 + 3) / 4 = 2.
    const std::int64_t clamped = std::clamp<std::int64_t>(totalSteps, 0, total);
    return static_cast<std::int32_t>(std::min<std::int64_t>(
        (clamped + trajectories - 1) / trajectories, std::numeric_limits<std::int32_t>::max()));
}

// Adds the other sets into `into` over share t of `shares` of the pixels.
void SumShare(DensityCounts& into, std::span<const DensityCounts> others, std::int32_t t,
              std::int32_t shares) {
    // Multiplying before dividing makes neighbouring shares meet exactly: 10 pixels in 3 shares
    // are 0-3, 3-6 and 6-10, ends excluded. No two threads write the same counter, so the sum
    // needs no lock.
    const std::size_t size = into.counts.size();
    const std::size_t begin = size * static_cast<std::size_t>(t) / static_cast<std::size_t>(shares);
    const std::size_t end =
        size * static_cast<std::size_t>(t + 1) / static_cast<std::size_t>(shares);
    for (const DensityCounts& other : others) {
        std::transform(other.counts.begin() + static_cast<std::ptrdiff_t>(begin),
                       other.counts.begin() + static_cast<std::ptrdiff_t>(end),
                       into.counts.begin() + static_cast<std::ptrdiff_t>(begin),
                       into.counts.begin() + static_cast<std::ptrdiff_t>(begin), std::plus<>());
    }
}

// The trajectories that take part: past the Count the others would have no step.
std::int32_t TrajectoriesOf(const RenderRequest& request) noexcept {
    return TrajectoriesWithSteps(request.runSteps ? request.params.Count : 0, request.trajectories);
}

// The request's range of its trajectories: those before it, and how many it has.
std::pair<std::int32_t, std::int32_t> RangeOf(const RenderRequest& request) noexcept {
    // A lastTrajectory of 0 or less means up to the end. Of 10 trajectories, first 4 and last 7
    // give {3, 4}; a first beyond the last is pulled back to it, leaving a range of one.
    const std::int32_t whole = TrajectoriesOf(request);
    const std::int32_t last =
        request.lastTrajectory > 0 ? std::min(request.lastTrajectory, whole) : whole;
    const std::int32_t first = std::clamp(request.firstTrajectory, 1, last);
    return {first - 1, last - first + 1};
}

// Rounds up, so 4097 bundles need 2 blocks; the sum is 64-bit because it could pass the 32-bit
// range.
std::int64_t BlocksOf(const BundleShares& shares) noexcept {
    return (std::int64_t{shares.bundles} + kBundlesPerBlock - 1) / kBundlesPerBlock;
}

}  // namespace

// Goes through the same helpers as the constructor, so the estimate follows the same range and
// block division; the second term is the table of block pointers.
std::uint64_t ProgressiveDensity::TrajectoryBytes(const RenderRequest& request) noexcept {
    const std::int32_t trajectories = RangeOf(request).second;
    const auto blocks =
        static_cast<std::uint64_t>(BlocksOf(ShareTrajectories(trajectories, request.threads)));
    return static_cast<std::uint64_t>(trajectories) * sizeof(Standing) +
           blocks * sizeof(std::unique_ptr<Standing[]>);
}

// Members initialise in declaration order, and shares_ reads trajectories_, which must therefore
// stay declared before it. For rangeSteps_, take 10 steps over 4 trajectories and the range 2 to
// 3: 10 / 4 * 2 = 4, plus clamp(2 - 1, 0, 2) = 1, makes 5, their shares being 3 and 2.
ProgressiveDensity::ProgressiveDensity(const RenderRequest& request)
    : fineness_(std::clamp(request.density.supersample, 1, kMaxSupersample)),
      trajectories_(RangeOf(request).second),
      first_(RangeOf(request).first),
      whole_(TrajectoriesOf(request)),
      numbered_(request.trajectories > 1),
      total_(request.runSteps ? std::max(request.params.Count, 0) : 0),
      shares_(ShareTrajectories(trajectories_, request.threads)) {
    // Assigned in the body because setup_ is declared before fineness_, which has no value yet
    // when setup_ is initialised.
    setup_ = StepSetupOf(request, fineness_);
    // Count / K each, and one more for the first Count % K of the whole (TrajectorySteps).
    rangeSteps_ = total_ / whole_ * trajectories_ +
                  std::clamp<std::int64_t>(total_ % whole_ - first_, 0, trajectories_);
    // Null slots for now: BundleStanding fills one when a pass first reaches it.
    blocks_.resize(static_cast<std::size_t>(BlocksOf(shares_)));
    const std::int32_t width = std::max(request.width, 0);
    const std::int32_t height = std::max(request.height, 0);
    // A non-null shared_ is what Work, Counts and TakeCounts test later; counters_ then stays
    // empty.
    if (CountsIntoOneSet(width, height, shares_.threads)) {
        shared_ = std::make_unique<SharedCounters>(width, height);
        return;
    }
    for (std::int32_t t = 0; t < shares_.threads; ++t) {
        counters_.emplace_back(width, height);
    }
}

// Defined here, where Standing is complete, since destroying the blocks needs its full type.
ProgressiveDensity::~ProgressiveDensity() = default;

// The lock covers the making of a block, which threads with different bundles of it may ask for
// together. The pointer stays usable after the lock is released because a block is never replaced,
// and the standings behind it belong to the thread that claimed the bundle.
ProgressiveDensity::Standing* ProgressiveDensity::BundleStanding(std::int32_t bundle) {
    const auto block = static_cast<std::size_t>(bundle / kBundlesPerBlock);
    const std::int64_t lanes = shares_.lanes;
    // With 8 lanes, bundle 5000 lies in block 1, whose first trajectory is 1 * 4096 * 8 = 32768;
    // its own standings begin (5000 % 4096) * 8 = 7232 into the block.
    const std::int64_t first = std::int64_t{bundle} / kBundlesPerBlock * kBundlesPerBlock * lanes;
    const std::lock_guard lock(blocksMutex_);
    if (!blocks_[block]) {
        // The last block is cut to the trajectories that remain.
        const std::int64_t size = std::min(kBundlesPerBlock * lanes, trajectories_ - first);
        auto standings = std::make_unique<Standing[]>(static_cast<std::size_t>(size));
        // TrajectoryStart takes the number in the whole picture, counted from 1, so a range with 3
        // trajectories before it begins at 4.
        for (std::int64_t k = 0; k < size; ++k) {
            standings[static_cast<std::size_t>(k)].point =
                TrajectoryStart(static_cast<std::int32_t>(first_ + first + k + 1));
        }
        // Stored only once filled: if the allocation throws, the slot stays null and setUp_ is
        // unchanged, so a later pass can try again.
        blocks_[block] = std::move(standings);
        setUp_.fetch_add(size, std::memory_order_relaxed);
    }
    return blocks_[block].get() + (std::int64_t{bundle} % kBundlesPerBlock) * lanes;
}

std::int64_t ProgressiveDensity::PerBlock() const noexcept {
    return std::int64_t{kBundlesPerBlock} * shares_.lanes;
}

// Reads blocks_ without blocksMutex_, so no pass may be running. A null block is skipped, not
// taken as the end, because threads make blocks in no guaranteed order.
template <class Visit>
bool ProgressiveDensity::AnySetUp(Visit&& visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        if (!blocks_[block]) {
            continue;
        }
        const std::int64_t first = static_cast<std::int64_t>(block) * PerBlock();
        const std::int64_t size = std::min(PerBlock(), trajectories_ - first);
        for (std::int64_t k = 0; k < size; ++k) {
            if (visit(first + k, blocks_[block][static_cast<std::size_t>(k)])) {
                return true;
            }
        }
    }
    return false;
}

bool ProgressiveDensity::Advance(std::int64_t totalSteps, const std::atomic<bool>& stop) {
    const std::int32_t target = StepTarget(totalSteps, total_, whole_);
    // Every pass goes through all the bundles again, so the counter must be back at 0 before the
    // first thread starts.
    nextBundle_.store(0);
    std::exception_ptr error;
    std::mutex erring;
    {
        // Leaving this scope joins the workers, so error can be read afterwards without the lock.
        // error and erring are declared outside to outlive the threads, even when Work throws on
        // the calling thread.
        std::vector<std::jthread> workers;
        for (std::int32_t t = 1; t < shares_.threads; ++t) {
            workers.emplace_back([&, t] {
                try {
                    // An exception leaving a thread's function would end the program, so it is
                    // carried to the calling thread; if several workers throw, the last one stored
                    // is rethrown.
                    Work(t, target, stop);
                } catch (...) {
                    const std::lock_guard lock(erring);
                    error = std::current_exception();
                }
            });
        }
        Work(0, target, stop);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // Tells whether a stop was asked for, so it is false even if the request came after the last
    // bundle was done.
    return !stop.load();
}

bool ProgressiveDensity::Finish(const ChunkWatcher& watcher) {
    std::atomic<bool> stop{false};
    // With nothing to ask, the calling thread does a share of the work itself; with a watcher it
    // only waits and asks, and all shares_.threads workers run beside it.
    if (!watcher) {
        return Advance(total_, stop);
    }
    const std::int32_t target = StepTarget(total_, total_, whole_);
    nextBundle_.store(0);
    std::exception_ptr error;
    // The watching thread waits for the last worker to finish, or for its next look at the
    // progress, whichever comes first: a short render is not held up by the interval.
    std::mutex finishing;
    std::condition_variable finished;
    std::int32_t running = shares_.threads;
    {
        std::vector<std::jthread> workers;
        for (std::int32_t t = 0; t < shares_.threads; ++t) {
            workers.emplace_back([&, t] {
                try {
                    Work(t, target, stop);
                } catch (...) {
                    const std::lock_guard lock(finishing);
                    error = std::current_exception();
                }
                // Reached after a failure too, or the watching thread would wait for ever. The
                // catch block has released the mutex by now, which matters because it is not
                // recursive. Decrementing under it keeps the waiting thread from missing the last
                // notification.
                const std::lock_guard lock(finishing);
                if (--running == 0) {
                    finished.notify_all();
                }
            });
        }
        std::unique_lock lock(finishing);
        while (!finished.wait_for(lock, kWatchInterval, [&] { return running == 0; })) {
            // The watcher runs unlocked, so that a slow one does not hold up workers that are
            // finishing.
            lock.unlock();
            // After a stop the watcher is not asked again; the loop goes on only until the workers
            // have wound down.
            if (!stop.load() && !watcher(StepsDone(), rangeSteps_)) {
                stop.store(true);
            }
            lock.lock();
        }
    }  // the workers are joined here
    if (error) {
        std::rethrow_exception(error);
    }
    return !stop.load();
}

void ProgressiveDensity::Work(std::int32_t thread, std::int32_t target,
                              const std::atomic<bool>& stop) {
    if (shared_) {
        SharedCounter counter(*shared_, fineness_);
        Count(counter, target, stop);
        // Flushed on a stopped pass too, since Count returns normally then.
        counter.Flush();
    } else {
        // A set of the thread's own needs no synchronisation, provided no two threads of a pass
        // share a number.
        DensityCounter counter(counters_[static_cast<std::size_t>(thread)], fineness_);
        Count(counter, target, stop);
    }
}

void ProgressiveDensity::Count(PositionSink& counter, std::int32_t target,
                               const std::atomic<bool>& stop) {
    // Reused from bundle to bundle, so every field the bundle needs is set again below;
    // shares_.lanes must not exceed kBundleLanes.
    std::array<TrajectoryProgress, kBundleLanes> lanes;
    while (!stop.load(std::memory_order_relaxed)) {
        // Each number goes to one thread only, which is what lets the standings be read and
        // written without a lock. Threads run the counter past the end when they find no bundle
        // left; the next pass resets it.
        const std::int32_t b = nextBundle_.fetch_add(1);
        if (b >= shares_.bundles) {
            break;
        }
        const std::int64_t first = std::int64_t{b} * shares_.lanes;
        // The last bundle may be short: 10 trajectories in lanes of 4 leave 2 for bundle 2.
        const auto count =
            static_cast<std::size_t>(std::min<std::int64_t>(shares_.lanes, trajectories_ - first));
        Standing* standings = BundleStanding(b);
        for (std::size_t l = 0; l < count; ++l) {
            const Standing& standing = standings[l];
            TrajectoryProgress& lane = lanes[l];
            lane.point = standing.point;
            lane.step = standing.step;
            // The share follows from the number in the whole picture and from whole_, not from the
            // range, so a trajectory gets the same steps when the picture is rendered in ranges.
            lane.steps = TrajectorySteps(
                static_cast<std::int32_t>(total_), whole_,
                first_ + static_cast<std::int32_t>(first + 1) + static_cast<std::int32_t>(l));
            // An earlier pass's failure is put back so that it survives the write-back below, and
            // a good standing clears what the previous bundle may have left in the lane.
            lane.failure = standing.state == Standing::State::Going
                               ? std::nullopt
                               : std::optional<RenderFailure>(FailureOf(standing));
        }
        const BundleOutcome outcome = AdvanceBundle(setup_, std::span(lanes.data(), count), target,
                                                    counter, stepsDone_, stop);
        stepsDrawn_.fetch_add(outcome.stepsDrawn, std::memory_order_relaxed);
        // Written back after a stop as well: this is where the next pass takes up each trajectory.
        for (std::size_t l = 0; l < count; ++l) {
            standings[l] = {lanes[l].point, lanes[l].step, StateOf(lanes[l].failure)};
        }
    }
}

// Sums into a copy and leaves the threads' sets as they are, so further passes can follow.
DensityCounts ProgressiveDensity::Counts() const {
    if (shared_) {
        return shared_->Counts();
    }
    DensityCounts sum = counters_.front();
    for (std::size_t t = 1; t < counters_.size(); ++t) {
        std::transform(counters_[t].counts.begin(), counters_[t].counts.end(), sum.counts.begin(),
                       sum.counts.begin(), std::plus<>());
    }
    return sum;
}

DensityCounts ProgressiveDensity::TakeCounts() {
    if (shared_) {
        return shared_->TakeCounts();
    }
    const auto threads = static_cast<std::int32_t>(counters_.size());
    DensityCounts sum = std::move(counters_.front());
    // Views the sets still in counters_, so these may be cleared only after the summing threads
    // have been joined at the end of the scope below.
    const std::span<const DensityCounts> others = std::span(counters_).subspan(1);
    {
        std::vector<std::jthread> summers;
        for (std::int32_t t = 1; t < threads; ++t) {
            summers.emplace_back([&, t] { SumShare(sum, others, t, threads); });
        }
        SumShare(sum, others, 0, threads);
    }
    counters_.clear();
    return sum;
}

bool ProgressiveDensity::Finished() const noexcept {
    // A trajectory not yet set up has all its steps to go, and each has one at least.
    if (total_ > 0 && setUp_.load(std::memory_order_relaxed) < trajectories_) {
        return false;
    }
    // A failed trajectory counts as finished, since it goes no further. With a Count of 0 no
    // standing need exist, and the answer is true before any pass.
    return !AnySetUp([&](std::int64_t k, const Standing& standing) {
        return standing.state == Standing::State::Going &&
               standing.step < TrajectorySteps(static_cast<std::int32_t>(total_), whole_,
                                               first_ + static_cast<std::int32_t>(k + 1));
    });
}

// Relies on AnySetUp visiting in ascending order: the first failure met has the lowest number. A
// render of one trajectory reports 0 as its number.
std::optional<RenderFailure> ProgressiveDensity::Failure() const {
    std::optional<RenderFailure> failure;
    AnySetUp([&](std::int64_t k, const Standing& standing) {
        if (standing.state == Standing::State::Going) {
            return false;
        }
        failure = FailureOf(standing);
        failure->trajectory = numbered_ ? first_ + static_cast<std::int32_t>(k + 1) : 0;
        return true;
    });
    return failure;
}

// The range's first trajectory, which is number 4 when 3 lie before it; until its block exists,
// the start is worked out afresh.
Point3 ProgressiveDensity::FirstTrajectoryPoint() const {
    return blocks_.front() ? blocks_.front()[0].point : TrajectoryStart(first_ + 1);
}

}  // namespace render
