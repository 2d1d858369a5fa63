// The counters of a density render: how many drawn steps landed on each pixel. A counter can
// never pass the Count of the render, which is a signed 32-bit number, so 32 bits always hold
// it, also after the sums of anti-aliasing (each step lands on one pixel). The counters come
// zeroed from the system (gfx/zeroed_memory.h): a poster's are never written before counting.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/zeroed_memory.h"

namespace render {

struct DensityCounts {
    using Counters = std::vector<std::uint32_t, gfx::ZeroedAllocator<std::uint32_t>>;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Counters counts;  // row-major, top row first

    DensityCounts() = default;
    DensityCounts(std::int32_t w, std::int32_t h)
        : width(w), height(h), counts(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}

    std::uint32_t& At(std::int32_t x, std::int32_t y) noexcept {
        return counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const noexcept {
        return counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    std::uint32_t Max() const noexcept {
        return counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    }
};

}  // namespace render
