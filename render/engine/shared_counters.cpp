#include "render/engine/shared_counters.h"

#include <algorithm>
#include <bit>

#include "render/engine/counting_boxes.h"
#include "render/engine/render.h"

namespace render {

namespace {

// A set of counters of at most this size is kept per thread: a 640 × 480 picture's 1.2 MB
// stay in a core's own caches, and adding them up costs little.
constexpr std::uint64_t kOwnSetAtMost = std::uint64_t{16} << 20;

// Counters gathered before they are added: enough that a band's are added together, few
// enough to stay in a core's own cache (twice 64 KiB per thread).
constexpr std::size_t kGathered = std::size_t{1} << 13;

// Enough bands that two threads seldom want the same one.
constexpr std::uint64_t kMostBands = 64;

}  // namespace

bool CountsIntoOneSet(std::int32_t width, std::int32_t height, std::int32_t threads) noexcept {
    return threads > 1 && DensityCounterBytes(width, height) > kOwnSetAtMost;
}

std::uint64_t CountingBytes(std::int32_t width, std::int32_t height,
                            std::int32_t threads) noexcept {
    const std::uint64_t set = DensityCounterBytes(width, height);
    const auto each = static_cast<std::uint64_t>(std::max(threads, 1));
    // At most 16 MiB or 512 KiB per thread, for fewer than 2^31 threads: no overflow.
    if (CountsIntoOneSet(width, height, threads)) {
        return set + each * 2 * kGathered * sizeof(std::size_t);
    }
    return set * each;
}

SharedCounters::SharedCounters(std::int32_t width, std::int32_t height) : counts_(width, height) {
    const std::uint64_t size = counts_.counts.size();
    while (size > 0 && ((size - 1) >> shift_) >= kMostBands) {
        ++shift_;
    }
    bands_ = size == 0 ? 1 : static_cast<std::int32_t>(((size - 1) >> shift_) + 1);
    locks_ = std::make_unique<std::mutex[]>(static_cast<std::size_t>(bands_));
}

SharedCounter::SharedCounter(SharedCounters& shared, std::int32_t fineness)
    : shared_(&shared), fineness_(fineness) {
    gathered_.reserve(kGathered);
    sorted_.resize(kGathered);
    bandStarts_.resize(static_cast<std::size_t>(shared.bands_) + 1);
    bandEnds_.resize(static_cast<std::size_t>(shared.bands_));
    waiting_.reserve(static_cast<std::size_t>(shared.bands_));
}

SharedCounter::~SharedCounter() {
    Flush();
}

void SharedCounter::Draw(std::span<const gfx::Point> positions) {
    const DensityCounts& counts = shared_->counts_;
    // A span of positions is at most a step batch: gathered in pieces that fit.
    while (!positions.empty()) {
        const std::size_t room = kGathered - gathered_.size();
        const std::span<const gfx::Point> piece = positions.first(std::min(room, positions.size()));
        ForEachBoxAt(fineness_, piece, counts.width, counts.height,
                     [this](std::size_t box) { gathered_.push_back(box); });
        positions = positions.subspan(piece.size());
        if (gathered_.size() == kGathered) {
            Flush();
        }
    }
}

void SharedCounter::Flush() {
    if (gathered_.empty()) {
        return;
    }
    // The gathered counters sorted by band (a counting sort, keeping their order in a band).
    const std::uint32_t shift = shared_->shift_;
    std::fill(bandStarts_.begin(), bandStarts_.end(), 0);
    for (const std::size_t box : gathered_) {
        ++bandStarts_[(box >> shift) + 1];
    }
    for (std::size_t band = 1; band < bandStarts_.size(); ++band) {
        bandStarts_[band] += bandStarts_[band - 1];
    }
    for (std::int32_t band = 0; band < shared_->bands_; ++band) {
        if (bandStarts_[static_cast<std::size_t>(band) + 1] >
            bandStarts_[static_cast<std::size_t>(band)]) {
            waiting_.push_back(band);
        }
    }
    std::copy(bandStarts_.begin(), bandStarts_.end() - 1, bandEnds_.begin());
    for (const std::size_t box : gathered_) {
        sorted_[bandEnds_[box >> shift]++] = box;
    }
    gathered_.clear();
    // Free bands first; when every waiting band is taken, wait for the first of them.
    while (!waiting_.empty()) {
        const auto taken = std::remove_if(waiting_.begin(), waiting_.end(), [&](std::int32_t band) {
            std::mutex& lock = shared_->locks_[static_cast<std::size_t>(band)];
            if (!lock.try_lock()) {
                return false;
            }
            AddBand(band);
            lock.unlock();
            return true;
        });
        if (taken == waiting_.end() && !waiting_.empty()) {
            const std::lock_guard hold(shared_->locks_[static_cast<std::size_t>(waiting_.front())]);
            AddBand(waiting_.front());
            waiting_.erase(waiting_.begin());
            continue;
        }
        waiting_.erase(taken, waiting_.end());
    }
}

void SharedCounter::AddBand(std::int32_t band) noexcept {
    std::uint32_t* counts = shared_->counts_.counts.data();
    const auto b = static_cast<std::size_t>(band);
    for (std::size_t k = bandStarts_[b]; k < bandStarts_[b + 1]; ++k) {
        ++counts[sorted_[k]];
    }
}

}  // namespace render
