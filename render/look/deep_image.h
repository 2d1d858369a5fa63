// An image with 16 bits per channel, for density pictures written with --depth 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct DeepImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // 3 (red, green, blue) or 4 (and alpha, for a picture without a background).
    std::int32_t channels = 3;
    // The channels of each pixel, 0..65535, pixels row-major with the top row first.
    std::vector<std::uint16_t> samples;

    DeepImage() = default;
    DeepImage(std::int32_t w, std::int32_t h, std::int32_t channelCount = 3)
        : width(w),
          height(h),
          channels(channelCount),
          samples(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                  static_cast<std::size_t>(channelCount)) {}

    std::size_t RowSamples() const noexcept {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    }
    const std::uint16_t* Row(std::int32_t y) const noexcept {
        return samples.data() + static_cast<std::size_t>(y) * RowSamples();
    }
    std::uint16_t* Row(std::int32_t y) noexcept {
        return samples.data() + static_cast<std::size_t>(y) * RowSamples();
    }
};

}  // namespace render
