// Which counter a drawn position falls on. Positions may be at `fineness` times the image's
// resolution: counting those at that resolution and summing the counts in fineness × fineness
// boxes gives, for each pixel, the number of positions whose box it is, so each position is
// counted straight into its box and no finer counters exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "gfx/canvas.h"
#include "render/engine/render.h"

namespace render {

// Calls count(index) with the row-major index of the box of each position inside a
// width × height image. Fineness is a template argument so that the division by it is a
// multiplication.
template <std::uint32_t Fineness, class Count>
void ForEachBox(std::span<const gfx::Point> positions, std::int32_t width, std::int32_t height,
                Count&& count) {
    const auto boxes = static_cast<std::uint32_t>(width);
    const std::uint32_t fineWidth = boxes * Fineness;
    const std::uint32_t fineHeight = static_cast<std::uint32_t>(height) * Fineness;
    for (const gfx::Point p : positions) {
        // One unsigned comparison per side also rejects negative positions.
        const auto x = static_cast<std::uint32_t>(p.x);
        const auto y = static_cast<std::uint32_t>(p.y);
        if (x < fineWidth && y < fineHeight) {
            count(std::size_t{y / Fineness} * boxes + x / Fineness);
        }
    }
}

namespace counting_boxes_detail {
template <class Count, std::uint32_t... Less>
void AtFineness(std::int32_t fineness, std::span<const gfx::Point> positions, std::int32_t width,
                std::int32_t height, Count& count, std::integer_sequence<std::uint32_t, Less...>) {
    ((static_cast<std::uint32_t>(fineness) == Less + 1
          ? ForEachBox<Less + 1>(positions, width, height, count)
          : void()),
     ...);
}
}  // namespace counting_boxes_detail

// ForEachBox for a fineness from 1 to kMaxSupersample known only at run time.
template <class Count>
void ForEachBoxAt(std::int32_t fineness, std::span<const gfx::Point> positions, std::int32_t width,
                  std::int32_t height, Count&& count) {
    counting_boxes_detail::AtFineness(fineness, positions, width, height, count,
                                      std::make_integer_sequence<std::uint32_t, kMaxSupersample>());
}

}  // namespace render
