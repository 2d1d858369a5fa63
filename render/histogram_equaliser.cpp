#include "render/histogram_equaliser.h"

#include <algorithm>

namespace render {

namespace {

// Counts below this are tallied in a table; a render's pixels rarely count higher, and the few
// that do are sorted instead, so that the table never grows with the largest count.
constexpr std::uint32_t kTalliedCounts = 1u << 16;

static_assert((kTalliedCounts & (kTalliedCounts - 1)) == 0);

void Tally(std::uint32_t count, std::uint32_t* tally, std::vector<std::uint32_t>& largeCounts) {
    if (count < kTalliedCounts) {
        ++tally[count];
    } else {
        largeCounts.push_back(count);
    }
}

}  // namespace

HistogramEqualiser::HistogramEqualiser(const DensityCounts& counts) {
    // Every small count gets a tally, so that the largest count is found on the way rather than
    // by a pass of its own.
    const std::size_t tallied = kTalliedCounts;
    atMost_.assign(tallied, 0);
    const std::size_t pixels =
        counts.width > 0 && counts.height > 0
            ? std::min(counts.counts.size(), static_cast<std::size_t>(counts.width) *
                                                 static_cast<std::size_t>(counts.height))
            : 0;
    // Neighbouring pixels often share a count, and one tally added to again and again waits on
    // its own last store each time; four tallies, taken in turn, wait a quarter as often. They
    // are 32-bit, so they are added into the total every block of at most 2^32 - 1 pixels.
    constexpr std::size_t kTallies = 4;
    constexpr std::size_t kBlock = std::size_t{1} << 30;
    std::vector<std::uint32_t> tallies(kTallies * tallied);
    const std::uint32_t* const source = counts.counts.data();
    for (std::size_t start = 0; start < pixels; start += kBlock) {
        std::fill(tallies.begin(), tallies.end(), 0);
        const std::size_t end = std::min(pixels, start + kBlock);
        std::uint32_t* const tally[kTallies] = {&tallies[0], &tallies[tallied],
                                                &tallies[2 * tallied], &tallies[3 * tallied]};
        std::size_t i = start;
        for (; i + kTallies <= end; i += kTallies) {
            const std::uint32_t a = source[i];
            const std::uint32_t b = source[i + 1];
            const std::uint32_t c = source[i + 2];
            const std::uint32_t d = source[i + 3];
            // kTalliedCounts is a power of two: all four are below it when their bits are.
            if ((a | b | c | d) < kTalliedCounts) {
                ++tally[0][a];
                ++tally[1][b];
                ++tally[2][c];
                ++tally[3][d];
                continue;
            }
            for (std::size_t k = 0; k < kTallies; ++k) {
                Tally(source[i + k], tally[k], largeCounts_);
            }
        }
        for (; i < end; ++i) {
            Tally(source[i], tally[0], largeCounts_);
        }
        for (std::size_t t = 0; t < kTallies; ++t) {
            for (std::size_t n = 0; n < tallied; ++n) {
                atMost_[n] += tallies[t * tallied + n];
            }
        }
    }
    std::sort(largeCounts_.begin(), largeCounts_.end());
    if (!largeCounts_.empty()) {
        largest_ = largeCounts_.back();
    } else {
        for (std::size_t n = tallied; n-- > 1 && largest_ == 0;) {
            largest_ = atMost_[n] != 0 ? static_cast<std::uint32_t>(n) : 0;
        }
    }
    atMost_[0] = 0;  // unlit pixels take no share
    for (std::size_t n = 1; n < atMost_.size(); ++n) {
        atMost_[n] += atMost_[n - 1];
    }
    lit_ = atMost_.back() + largeCounts_.size();
}

double HistogramEqualiser::Level(std::uint32_t count) const noexcept {
    if (count == 0 || lit_ == 0) {
        return 0.0;
    }
    std::uint64_t below = atMost_[std::min<std::size_t>(count, atMost_.size() - 1)];
    if (count >= kTalliedCounts) {
        below += static_cast<std::uint64_t>(
            std::upper_bound(largeCounts_.begin(), largeCounts_.end(), count) -
            largeCounts_.begin());
    }
    // A count above every pixel's is the largest count's level, as on the other curves.
    return below >= lit_ ? 1.0 : static_cast<double>(below) / static_cast<double>(lit_);
}

}  // namespace render
