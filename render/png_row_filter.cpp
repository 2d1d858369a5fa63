#include "render/png_row_filter.h"

#include <algorithm>

namespace render {

namespace {

// The size of a filtered byte read as a signed difference: 0x01 and 0xFF both count 1.
inline std::uint32_t Magnitude(std::uint8_t v) noexcept {
    return std::min<std::uint8_t>(v, static_cast<std::uint8_t>(0u - v));
}

}  // namespace

PngFilter ChoosePngFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
                          std::size_t bytesPerPixel) noexcept {
    // Sums of bytes of at most 6,000,000 samples each at most 128: 32 bits hold them.
    std::uint32_t none = 0;
    std::uint32_t sub = 0;
    std::uint32_t up = 0;
    const std::size_t head = std::min(bytesPerPixel, size);
    for (std::size_t i = 0; i < head; ++i) {
        none += Magnitude(row[i]);
        up += Magnitude(static_cast<std::uint8_t>(row[i] - previous[i]));
    }
    sub = none;
    for (std::size_t i = head; i < size; ++i) {
        none += Magnitude(row[i]);
        sub += Magnitude(static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]));
        up += Magnitude(static_cast<std::uint8_t>(row[i] - previous[i]));
    }
    // No filter's sum counts a quarter; on a tie the lower filter type wins, as in libpng.
    const std::uint64_t noneCost = none;
    const std::uint64_t subCost = std::uint64_t{4} * sub;
    const std::uint64_t upCost = std::uint64_t{4} * up;
    if (noneCost <= subCost && noneCost <= upCost) {
        return PngFilter::None;
    }
    return subCost <= upCost ? PngFilter::Sub : PngFilter::Up;
}

void FilterPngRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* previous,
                  std::size_t size, std::size_t bytesPerPixel, std::uint8_t* out) noexcept {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* filtered = out + 1;
    switch (filter) {
        case PngFilter::None:
            std::copy(row, row + size, filtered);
            break;
        case PngFilter::Sub: {
            const std::size_t head = std::min(bytesPerPixel, size);
            std::copy(row, row + head, filtered);
            for (std::size_t i = head; i < size; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
            }
            break;
        }
        case PngFilter::Up:
            for (std::size_t i = 0; i < size; ++i) {
                filtered[i] = static_cast<std::uint8_t>(row[i] - previous[i]);
            }
            break;
    }
}

}  // namespace render
