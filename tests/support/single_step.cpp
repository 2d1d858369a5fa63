/*
 * Advances a point by one integration step and scales coordinates to pixels, with exceptions for
 * values out of range. FirstFailingStep chains the two, feeding each stored point into the next
 * step, and turns the first math exception into a step index.
 */
#include "single_step.h"

#include <string>

#include "render/engine/step_arithmetic.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace render {

using namespace step_arithmetic;

Point3 EulerStep(const Point3& p, const ParamBlock& params) {
    const Point3 next = StoredStep(ConstantsOf(params, 0), p.x, p.y, p.z);
    if (AnyOf(IsInfinite(next.x), IsInfinite(next.y), IsInfinite(next.z))) {
        throw rtl::EOverflow(std::string(rtl::kFloatingPointOverflow));
    }
    return next;
}

std::int32_t ScaledPixel(double value, double scale) {
    const Extended product = Extended{value} * Extended{scale};
    // Converting an out-of-range value to an integer is undefined, so this test has to precede the
    // cast.
    if (!Truncatable(product)) {
        throw rtl::EInvalidOp(std::string(rtl::kInvalidFloatingPointOperation));
    }
    return Low32(static_cast<std::int64_t>(product));
}

std::optional<std::int32_t> FirstFailingStep(Point3 p, const ParamBlock& params, double pixelScale,
                                             std::int32_t steps) {
    for (std::int32_t i = 0; i < steps; ++i) {
        try {
            p = EulerStep(p, params);
            ScaledPixel(p.x, pixelScale);
            ScaledPixel(p.y, pixelScale);
            ScaledPixel(p.z, pixelScale);
        } catch (const rtl::EMathError&) {
            // The index counts from zero: a failure in the very first step gives 0.
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace render
