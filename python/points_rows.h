// The stored points of a render as the rows of a float64 array, the rows --points writes to a
// .npy file: x, y, z and, when asked, the pixel px, py.
#pragma once

#include <cstdint>

#include "page_buffer.h"
#include "render/engine/step_batch.h"
#include "render/exports/points_writer.h"

namespace quivvel {

class PointsRows {
  public:
    // Room for `rows` rows, the most the render can give, so that the array is never moved.
    PointsRows(const render::PointsOptions& options, std::uint64_t rows);

    // Throws std::length_error past the rows there is room for.
    void Add(const render::StepBatch& batch);

    std::size_t Columns() const noexcept { return Columns(options_); }
    std::size_t Rows() const noexcept { return used_ / Columns(); }
    // The buffer, its first Rows() rows filled.
    PageBuffer Take() noexcept { return std::move(buffer_); }

    static std::size_t Columns(const render::PointsOptions& options) noexcept {
        return options.withPixels ? 5 : 3;
    }

  private:
    render::PointsOptions options_;
    PageBuffer buffer_;
    std::size_t used_ = 0;  // doubles
};

}  // namespace quivvel
