// The equalising tone curve: a count's level is the share of lit pixels whose count is at most
// its own, so that every range of densities gets its share of the gradient, as histogram
// equalisation does for photographs.
//   L(n) = #{pixels with 0 < count <= n} / #{pixels with count > 0}
// L is 0 for no count, rises with n, and is exactly 1 for the largest count.
#pragma once

#include <cstdint>
#include <vector>

#include "render/density_counts.h"

namespace render {

class HistogramEqualiser {
  public:
    explicit HistogramEqualiser(const DensityCounts& counts);

    double Level(std::uint32_t count) const noexcept;
    std::uint32_t Largest() const noexcept { return largest_; }

  private:
    // Pixels with counts up to each small count, and the rarer large counts sorted.
    std::vector<std::uint64_t> atMost_;
    std::vector<std::uint32_t> largeCounts_;
    std::uint64_t lit_ = 0;
    std::uint32_t largest_ = 0;
};

}  // namespace render
