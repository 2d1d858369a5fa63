// One step of one of several trajectories stepped side by side, in the x87 arithmetic of the
// single loop: the same operations in the same grouping, so the same stored coordinates and
// pixel positions. The lockstep loops use it for every lane, or for the rare lane whose step
// the vector arithmetic cannot settle.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "gfx/canvas.h"
#include "render/params.h"
#include "render/step_arithmetic.h"
#include "render/trajectory.h"
#include "render/view.h"

namespace render::lane_step {

using step_arithmetic::Extended;
using step_arithmetic::Placement;

// The constants of every step of a render. All but one are doubles, kept as doubles: the
// x87 unit takes a double straight from memory as an operand, while an extended value needs
// a slow load of its own at every use.
struct StepConstants {
    double ts = 0;
    Extended tsa = 0;  // the time step times a, rounded to extended as the single loop rounds it
    double b = 0;
    double c = 0;
    double scale = 0;
};

inline StepConstants ConstantsOf(const StepSetup& s) noexcept {
    return {TimeStep, Extended{TimeStep} * Extended{s.params.a}, s.params.b, s.params.c,
            s.pixelScale};
}

// Steps from (x0, y0, z0) to (nx, ny, nz), placing the new point at `position`; true when
// the step fails: a stored coordinate overflowed or a truncation was invalid.
template <Placement ThePlacement>
inline bool StepLane(const StepSetup& s, const StepConstants& k, Extended x0, Extended y0,
                     Extended z0, double& nextX, double& nextY, double& nextZ,
                     gfx::Point& position) noexcept {
    using namespace step_arithmetic;
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Extended ts = k.ts;
    const Extended b = k.b;
    const Extended c = k.c;
    const Extended scale = k.scale;
    const double nx = static_cast<double>((k.tsa * (y0 - x0)) + x0);
    const double ny = static_cast<double>(((((b - z0) * x0) - y0) * ts) + y0);
    const double nz = static_cast<double>((((x0 * y0) - (c * z0)) * ts) + z0);
    const std::int64_t px = TruncateOrIndefinite(Extended{nx} * scale);
    const std::int64_t py = TruncateOrIndefinite(Extended{ny} * scale);
    const std::int64_t pz = TruncateOrIndefinite(Extended{nz} * scale);
    bool failed = AnyOf(IsInfinite(nx), IsInfinite(ny), IsInfinite(nz), px == kIndefinite,
                        py == kIndefinite, pz == kIndefinite);
    if constexpr (ThePlacement == Placement::Turned) {
        const std::array<double, 2> turned = TurnedPoint({nx, ny, nz}, *s.viewRows);
        const std::int64_t tx = TruncateOrIndefinite(Extended{turned[0]} * scale);
        const std::int64_t ty = TruncateOrIndefinite(Extended{turned[1]} * scale);
        failed = failed || AnyOf(tx == kIndefinite, ty == kIndefinite);
        position = Project<Placement::XY>(s, tx, ty, 0);
    } else {
        position = Project<ThePlacement>(s, px, py, pz);
    }
    nextX = nx;
    nextY = ny;
    nextZ = nz;
    return failed;
}

}  // namespace render::lane_step
