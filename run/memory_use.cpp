/*
 * Works out from a render request alone how many bytes the render's buffers hold at their peak,
 * allocating nothing itself. RenderMemoryOf fills the fields of a RenderMemory according to the
 * kind of picture, and Total adds them up. Products and sums stop at the largest 64-bit value, so
 * an absurd size compares as too large for a limit instead of wrapping round to a small number
 * that would pass.
 */
#include "run/memory_use.h"

#include <algorithm>
#include <limits>

#include "render/engine/progressive_density.h"
#include "render/engine/shared_counters.h"
#include "render/engine/trajectory_bundle.h"

namespace run {

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Pixels(const render::RenderRequest& request) noexcept {
    // A negative side counts as 0. Cast without the clamp, -1 would become the largest 64-bit
    // value.
    return SaturatingProduct(static_cast<std::uint64_t>(std::max(request.width, 0)),
                             static_cast<std::uint64_t>(std::max(request.height, 0)));
}

}  // namespace

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) noexcept {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kMost : product;
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) noexcept {
    // Tested by subtraction because a + b would already have wrapped; kMost - b cannot go below 0.
    // With b = 10, a = kMost - 10 still adds up to exactly kMost, and a = kMost - 9 saturates.
    return a > kMost - b ? kMost : a + b;
}

std::uint64_t RenderMemory::Total() const noexcept {
    return SaturatingSum(SaturatingSum(SaturatingSum(image, counters), glow),
                         SaturatingSum(keptCounts, trajectories));
}

RenderMemory RenderMemoryOf(const render::RenderRequest& request) noexcept {
    RenderMemory memory;
    const std::uint64_t pixels = Pixels(request);
    if (!render::CountsPixels(request.type)) {
        memory.image = SaturatingProduct(pixels, sizeof(gfx::PixelWord));
        return memory;
    }
    const std::int32_t trajectories =
        render::TrajectoriesWithSteps(request.params.Count, request.trajectories);
    // The choice goes by the number of trajectories requested, so a single one is counted on one
    // thread whatever request.threads says.
    const std::int32_t threads =
        request.trajectories > 1 ? render::ShareTrajectories(trajectories, request.threads).threads
                                 : 1;
    memory.counters = render::CountingBytes(request.width, request.height, threads);
    if (request.trajectories > 1) {
        memory.trajectories = render::ProgressiveDensity::TrajectoryBytes(request);
    }
    // The 8-bit image takes the counters' place unless the counts are kept. Without a
    // background the colours and the alpha are two images, then joined into a third (16 bits)
    // or into the first. Counts alone have no image and no glow.
    if (!request.density.toneImage) {
        return memory;
    }
    if (request.density.look.transparent) {
        // The deep case is ten 16-bit samples, 20 bytes a pixel, since all three images exist at
        // once while joining: 1920 x 1080 takes 41,472,000 bytes.
        memory.image =
            SaturatingProduct(pixels, request.density.deep ? (3 + 3 + 4) * sizeof(std::uint16_t)
                                                           : 2 * sizeof(gfx::PixelWord));
    } else if (request.density.deep) {
        memory.image = SaturatingProduct(pixels, 3 * sizeof(std::uint16_t));
    } else if (request.density.keepCounts) {
        // Reached only for an 8-bit picture with a background. The counts themselves are already
        // in memory.counters; this adds the second buffer needed when the image cannot take their
        // place.
        memory.keptCounts = SaturatingProduct(pixels, sizeof(gfx::PixelWord));
    }
    if (request.density.look.glow.On()) {
        memory.glow = render::GlowBytes(request.width, request.height);
    }
    return memory;
}

}  // namespace run
