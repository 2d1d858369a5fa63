// What every step of one render needs besides the point itself: the constants, the framing
// and where the point is placed. Below the step's arithmetic and the entry point alike.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "render/engine/params.h"

namespace render {

// The Plane group's items. Any other item index projects nothing: such a render computes
// every step but neither moves the pen nor draws.
enum class Plane : std::int32_t { XY = 0, ZY = 1, XZ = 2, None = -1 };

// The plane of the Plane group's item index; an index outside 0..2 is Plane::None.
constexpr Plane PlaneOfIndex(std::int32_t index) noexcept {
    return index >= 0 && index <= 2 ? static_cast<Plane>(index) : Plane::None;
}

// Everything a step needs besides the point itself; fixed for one render.
struct StepSetup {
    ParamBlock params;
    double pixelScale = 0;  // pixels per unit: ScaleBase times the Scaling value
    std::int32_t halfWidth = 0;
    std::int32_t halfHeight = 0;
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    Plane plane = Plane::XY;
    // When set, the point is turned by these rows (see view.h) and placed as the x-y plane
    // places its point; the plane is not used.
    std::optional<std::array<long double, 6>> viewRows;
    // The pixel of a scaled coordinate: rounded down (floor) for density pictures, so that every
    // pixel covers one unit and the row and column about the centre collect no more than their
    // share; truncated toward zero, as the fields have always placed dots and lines, otherwise.
    bool floorPixels = false;
};

}  // namespace render
