#include "render/engine/position_sinks.h"

namespace render {

namespace {

// Fineness is a template argument so that the division by it is a multiplication.
template <std::uint32_t Fineness>
void CountInBoxes(std::span<const gfx::Point> positions, DensityCounts& boxes) noexcept {
    const auto width = static_cast<std::uint32_t>(boxes.width);
    const std::uint32_t fineWidth = width * Fineness;
    const std::uint32_t fineHeight = static_cast<std::uint32_t>(boxes.height) * Fineness;
    std::uint32_t* counts = boxes.counts.data();
    for (const gfx::Point p : positions) {
        // One unsigned comparison per side also rejects negative positions.
        const auto x = static_cast<std::uint32_t>(p.x);
        const auto y = static_cast<std::uint32_t>(p.y);
        if (x < fineWidth && y < fineHeight) {
            ++counts[std::size_t{y / Fineness} * width + x / Fineness];
        }
    }
}

template <std::uint32_t... Fineness>
void CountAtFineness(std::int32_t fineness, std::span<const gfx::Point> positions,
                     DensityCounts& boxes, std::integer_sequence<std::uint32_t, Fineness...>) {
    ((static_cast<std::uint32_t>(fineness) == Fineness + 1
          ? CountInBoxes<Fineness + 1>(positions, boxes)
          : void()),
     ...);
}

}  // namespace

void DensityCounter::Draw(std::span<const gfx::Point> positions) {
    CountAtFineness(fineness_, positions, *counts_,
                    std::make_integer_sequence<std::uint32_t, kMaxSupersample>());
}

}  // namespace render
