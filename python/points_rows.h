// The stored points of a render as the rows of a float64 array, the rows --points writes to a
// .npy file: x, y, z and, when asked, the pixel px, py.
#pragma once

#include <cstdint>
#include <vector>

#include "render/points_writer.h"
#include "render/step_batch.h"

namespace quivvel {

class PointsRows {
  public:
    // Room for `rows` rows is reserved up front, so that the array is never moved.
    PointsRows(const render::PointsOptions& options, std::uint64_t rows);

    void Add(const render::StepBatch& batch);

    std::size_t Columns() const noexcept { return options_.withPixels ? 5 : 3; }
    std::size_t Rows() const noexcept { return values_.size() / Columns(); }
    std::vector<double>&& Take() noexcept { return std::move(values_); }

  private:
    render::PointsOptions options_;
    std::vector<double> values_;
};

}  // namespace quivvel
