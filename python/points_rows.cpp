/*
 * Packs batches of stored points into one preallocated buffer of doubles, row after row. Each Add
 * filters its batch through ChosenRows and appends behind used_, so the rows keep the order in
 * which the batches arrive.
 */
#include "points_rows.h"

#include <cstring>
#include <stdexcept>

namespace quivvel {

// options_ is declared before buffer_, so Columns() can already read it here.
PointsRows::PointsRows(const render::PointsOptions& options, std::uint64_t rows)
    : options_(options), buffer_(static_cast<std::size_t>(rows) * Columns() * sizeof(double)) {}

void PointsRows::Add(const render::StepBatch& batch) {
    const render::StepBatch rows = render::ChosenRows(batch, options_.rows);
    const std::size_t columns = Columns();
    // Checked before anything is written: a batch that does not fit leaves the buffer and used_
    // unchanged.
    if ((used_ + rows.points.size() * columns) * sizeof(double) > buffer_.Size()) {
        throw std::length_error("more points than the render announced");
    }
    double* out = static_cast<double*>(buffer_.Data()) + used_;
    used_ += rows.points.size() * columns;
    if (!options_.withPixels) {
        // The points are already the rows, three doubles each, as the .npy writer copies them.
        std::memcpy(out, rows.points.data(), rows.points.size() * 3 * sizeof(double));
        return;
    }
    for (std::size_t k = 0; k < rows.points.size(); ++k, out += 5) {
        const render::Point3& p = rows.points[k];
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out[3] = rows.pixels[k].x;
        out[4] = rows.pixels[k].y;
    }
}

}  // namespace quivvel
