// One step at a time, for tests that follow a trajectory by hand against the render's loops.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "render/engine/params.h"

namespace render {

// One step of the integration, exactly rounded: each coordinate is evaluated in extended
// precision in the grouping of the equations and stored once to a double. Throws EOverflow
// when a stored coordinate overflows.
Point3 EulerStep(const Point3& p, const ParamBlock& params);

// trunc(value * scale) with the product in extended precision, truncated into a signed 64-bit
// integer whose low 32 bits are the result. Throws EInvalidOp when the product's magnitude is
// 2^63 or more.
std::int32_t ScaledPixel(double value, double scale);

// The step at which the trajectory from `start` first fails within `steps` steps, one step at a
// time: the store of the point, then the truncations of its three coordinates.
std::optional<std::int32_t> FirstFailingStep(
    Point3 start, const ParamBlock& params, double pixelScale,
    std::int32_t steps = std::numeric_limits<std::int32_t>::max());

}  // namespace render
