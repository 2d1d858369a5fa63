// A viewpoint other than the three axis planes: the attractor turned about a point on its
// z axis and then seen as the x-y plane sees it, x to the right and y down the image.
//
// The turns, each by the right-hand rule about its axis (positive turns counter-clockwise when
// the axis points at the viewer), are applied in this order:
//   yaw   about the y axis (the image's vertical),
//   pitch about the x axis (the image's horizontal),
//   roll  about the z axis (the line of sight).
// So pitch 90 shows the x-z plane turned about the centre, yaw 90 the z-y plane;
// docs/view-axes.svg draws the axes and the way each angle turns the picture.
#pragma once

#include <array>

#include "render/engine/params.h"

namespace render {

// The height of the turning point: the middle of the default attractor's wings, so that any
// view of it stays about the image's centre.
inline constexpr double kViewCentreZ = 25.0;

struct ViewAngles {
    double yaw = 0;  // degrees
    double pitch = 0;
    double roll = 0;
    friend bool operator==(const ViewAngles&, const ViewAngles&) = default;
};

// True for 0,0,0: the view that uses the stored x and y unchanged, as the x-y plane does.
constexpr bool IsAxisView(const ViewAngles& v) noexcept {
    return v.yaw == 0 && v.pitch == 0 && v.roll == 0;
}

// The first two rows of the turn, in extended precision: the turned point's x is
// row[0]·x + row[1]·y + row[2]·(z − kViewCentreZ), its y the same with row[3..5]. Multiples of
// 90 degrees give exact zeros and ones.
std::array<long double, 6> ViewRows(const ViewAngles& view) noexcept;

// The turned x and y of a stored point, each rounded to a double, as a step computes them.
inline std::array<double, 2> TurnedPoint(const Point3& p,
                                         const std::array<long double, 6>& rows) noexcept {
    const long double x = p.x;
    const long double y = p.y;
    const long double z = static_cast<long double>(p.z) - static_cast<long double>(kViewCentreZ);
    return {static_cast<double>(rows[0] * x + rows[1] * y + rows[2] * z),
            static_cast<double>(rows[3] * x + rows[4] * y + rows[5] * z)};
}

}  // namespace render
