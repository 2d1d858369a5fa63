// What a render's buffers take at their peak, known before the render starts, so that a limit
// on memory is checked before any work.
#pragma once

#include <cstdint>

#include "render/engine/render.h"

namespace run {

// The parts of a render's peak memory, in bytes; each saturates at UINT64_MAX.
struct RenderMemory {
    std::uint64_t image = 0;         // the 8-bit image, or the 16-bit one
    std::uint64_t counters = 0;      // a density render's counters, every thread's set
    std::uint64_t keptCounts = 0;    // the counts kept beside the image (--counts, 16 bits)
    std::uint64_t trajectories = 0;  // the state kept for each trajectory
    std::uint64_t glow = 0;          // the glow's planes, beside the image (--glow)
    std::uint64_t Total() const noexcept;
};

RenderMemory RenderMemoryOf(const render::RenderRequest& request) noexcept;

// a × b, or UINT64_MAX when that does not fit.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) noexcept;
// a + b, or UINT64_MAX when that does not fit.
std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) noexcept;

}  // namespace run
