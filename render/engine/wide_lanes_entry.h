// What the vector step of wide_lanes.h needs from the rest of the render, and what it offers:
// the step's numbers worked out once for a batch, the entry compiled for each instruction set,
// and the x87 step for the lanes it cannot settle. Only wide_lanes.cpp (the dispatch) and the
// per-instruction-set sources include this.
#pragma once

#include <cstdint>

#include "gfx/canvas.h"
#include "render/engine/step_arithmetic.h"
#include "render/engine/step_setup.h"
#include "render/engine/wide_lanes.h"

namespace render::wide_kernel {

// One rounding of an extended operation moves its value by at most 2^-64 of itself. The
// bounds also carry a margin of 2^-10 of themselves, which covers their own rounding and the
// residue of the approximation (about 2^-100 of the values) many times over.
inline constexpr double kRoundingBound = 0x1p-64 * (1 + 0x1p-10);

// The vector step takes coordinates that are zero or of magnitude 2^-200 to 2^200, and
// constants of the same range: no product or error term of those can underflow or overflow
// a double, which the exactness of the error-free operations needs.
inline constexpr double kLeast = 0x1p-200;
inline constexpr double kMost = 0x1p200;

// Pixel products below 2^51 in magnitude are whole numbers at a spacing of one or finer, and
// convert to integers by the addition of kIntegerBias.
inline constexpr double kPixelMost = 0x1p51;
inline constexpr double kIntegerBias = 0x1.8p52;

// The step's numbers for one batch, as plain doubles and integers: the kernels compiled for
// wider instruction sets call no inline function of the shared headers, whose out-of-line
// copy the linker could otherwise keep for every caller.
struct WideInputs {
    const StepSetup* setup = nullptr;  // for the x87 step of unsettled lanes
    step_arithmetic::StepConstants exact;
    step_arithmetic::Placement placement = step_arithmetic::Placement::XY;
    double ts = 0;
    double tsaHi = 0;  // the extended time step times a, exactly tsaHi + tsaLo
    double tsaLo = 0;
    double b = 0;
    double c = 0;
    double scale = 0;
    bool floorPixels = false;  // the pixels rounded down rather than truncated
    double ts201 = 0;          // 2.01 × ts and 1.01 × ts, for the bounds
    double ts101 = 0;
    double leastHalfSpacing = 0;  // the range of a settled coordinate, as half spacings
    double mostHalfSpacing = 0;
    std::int64_t acrossBias = 0;  // kIntegerBias's bits less what the placement adds across
    std::int64_t downBias = 0;
    // A view's rows, each extended value exactly rowHi + rowLo (zero without a view).
    double rowHi[6] = {};
    double rowLo[6] = {};
    int forced[2] = {};  // each register's lanes whose first point is not workable
};

// The lanes of one register, by coordinate.
struct RegisterLanes {
    alignas(32) double x[kWideRegisterLanes];
    alignas(32) double y[kWideRegisterLanes];
    alignas(32) double z[kWideRegisterLanes];
};

// The lanes of one register that the vector did not settle (bits clear in `settled`), stepped
// again from `from` by the x87 step into `next` and `out`, counted in `redone`; true when one
// of those steps fails. `forced` becomes the lanes whose new point is not workable.
bool RedoUnsettled(const WideInputs& in, const RegisterLanes& from, int settled,
                   RegisterLanes& next, int& forced, gfx::Point* out,
                   std::int64_t& redone) noexcept;

// The vector step of wide_lanes.h in each instruction set, each in a source of its own.
WideBatch IntegrateAvx2(const WideInputs& in, WideLanes& lanes, int registers, gfx::Point* out,
                        int count) noexcept;
WideBatch IntegrateAvx512(const WideInputs& in, WideLanes& lanes, int registers, gfx::Point* out,
                          int count) noexcept;

}  // namespace render::wide_kernel
