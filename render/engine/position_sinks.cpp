/*
 * Adds one to the counter array for each box index ForEachBoxAt yields, at the counter's fineness.
 */
#include "render/engine/position_sinks.h"

#include "render/engine/counting_boxes.h"

namespace render {

void DensityCounter::Draw(std::span<const gfx::Point> positions) {
    std::uint32_t* counts = counts_->counts.data();
    ForEachBoxAt(fineness_, positions, counts_->width, counts_->height,
                 [counts](std::size_t box) { ++counts[box]; });
}

}  // namespace render
