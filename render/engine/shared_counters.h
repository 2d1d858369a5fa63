// One set of counters that several threads count into at once, for pictures whose counters
// are too large to keep a set per thread: a 16000 × 16000 picture's are 1 GiB. Each thread
// gathers the counters its positions land on and adds them band by band, holding one band's
// lock at a time and taking the free bands first, so no increment is atomic and a thread
// rarely waits. The counts are sums of whole numbers, the same in any order: exactly those of
// one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "render/engine/trajectory.h"
#include "render/look/density_counts.h"

namespace render {

// Whether `threads` threads count a width × height picture into one set of counters rather
// than a set each: when one set is larger than the caches could ever hold.
bool CountsIntoOneSet(std::int32_t width, std::int32_t height, std::int32_t threads) noexcept;

// The bytes of the counters, and of what each thread gathers, when `threads` threads count a
// width × height picture.
std::uint64_t CountingBytes(std::int32_t width, std::int32_t height, std::int32_t threads) noexcept;

class SharedCounters {
  public:
    // Throws std::bad_alloc when the counters do not fit.
    SharedCounters(std::int32_t width, std::int32_t height);

    // The counts; only while no thread counts.
    const DensityCounts& Counts() const noexcept { return counts_; }
    DensityCounts TakeCounts() noexcept { return std::move(counts_); }

  private:
    friend class SharedCounter;
    DensityCounts counts_;
    std::uint32_t shift_ = 0;  // the band of counter i is i >> shift_
    std::int32_t bands_ = 1;
    std::unique_ptr<std::mutex[]> locks_;
};

// One thread's way into the shared counters. What it gathered is added at the latest when it
// is destroyed, and at once by Flush.
class SharedCounter final : public PositionSink {
  public:
    SharedCounter(SharedCounters& shared, std::int32_t fineness);
    ~SharedCounter() override;
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;

    void MoveTo(gfx::Point) override {}
    void Draw(std::span<const gfx::Point> positions) override;
    void Flush();

  private:
    void AddBand(std::int32_t band) noexcept;

    SharedCounters* shared_;
    std::int32_t fineness_;
    std::vector<std::size_t> gathered_;
    std::vector<std::size_t> sorted_;      // gathered_ in band order
    std::vector<std::size_t> bandStarts_;  // where each band's counters start in sorted_
    std::vector<std::size_t> bandEnds_;    // where the next of each band goes while sorting
    std::vector<std::int32_t> waiting_;    // bands with counters still to add
};

}  // namespace render
