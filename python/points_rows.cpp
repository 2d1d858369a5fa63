#include "points_rows.h"

namespace quivvel {

PointsRows::PointsRows(const render::PointsOptions& options, std::uint64_t rows)
    : options_(options) {
    values_.reserve(static_cast<std::size_t>(rows) * Columns());
}

void PointsRows::Add(const render::StepBatch& batch) {
    const render::StepBatch rows = render::ChosenRows(batch, options_.rows);
    if (!options_.withPixels) {
        // The points are already the rows, three doubles each, as the .npy writer copies them.
        const auto* first = reinterpret_cast<const double*>(rows.points.data());
        values_.insert(values_.end(), first, first + rows.points.size() * 3);
        return;
    }
    for (std::size_t k = 0; k < rows.points.size(); ++k) {
        const render::Point3& p = rows.points[k];
        values_.insert(values_.end(), {p.x, p.y, p.z, static_cast<double>(rows.pixels[k].x),
                                       static_cast<double>(rows.pixels[k].y)});
    }
}

}  // namespace quivvel
