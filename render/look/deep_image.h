// An image with 16 bits per channel, for density pictures written with --depth 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct DeepImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Red, green, blue per pixel, 0..65535, pixels row-major with the top row first.
    std::vector<std::uint16_t> samples;

    DeepImage() = default;
    DeepImage(std::int32_t w, std::int32_t h)
        : width(w),
          height(h),
          samples(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}

    const std::uint16_t* Row(std::int32_t y) const noexcept {
        return samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    }
    std::uint16_t* Row(std::int32_t y) noexcept {
        return samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    }
};

}  // namespace render
