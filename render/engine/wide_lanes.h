// Several trajectories stepped at once in the vector unit (AVX2 with fused multiply-add), four
// to a register, with every step's stored coordinates and pixel positions exactly those of
// the x87 step.
//
// The x87 step is a chain of extended-precision operations whose result is rounded to a
// double. The vector step computes the chain's exact real value to about 100 bits with
// error-free sums and products of doubles, and bounds how far the chain's rounded extended
// operations can have strayed from it (each rounding moves a value by at most 2^-64 of
// itself). Where no double rounding boundary lies within that bound, the stored double is
// certain and is the vector's; the pixel truncations are settled the same way. Any lane the
// vector cannot settle (about 1 lane step in 450 here), or whose values leave the range where
// the bounds hold, is stepped again by the x87 arithmetic itself.
#pragma once

#include <cstdint>

#include "gfx/canvas.h"
#include "render/engine/step_setup.h"

namespace render {

// Lanes in one register, and the most a wide bundle steps at once.
inline constexpr int kWideRegisterLanes = 4;
inline constexpr int kWideMostLanes = 8;

// The points of a wide bundle's lanes, by coordinate.
struct WideLanes {
    alignas(32) double x[kWideMostLanes] = {};
    alignas(32) double y[kWideMostLanes] = {};
    alignas(32) double z[kWideMostLanes] = {};
};

// The instruction sets the vector step is compiled for. AVX-512 runs the same step on four
// lanes a register too; its 32 registers hold the whole step where AVX2's 16 do not.
enum class VectorUnit {
    None,    // neither: the x87 lockstep serves
    Avx2,    // AVX2 with FMA
    Avx512,  // AVX-512 F, VL and DQ besides
};

// The best this processor has.
VectorUnit ProcessorVectorUnit() noexcept;

// Whether the vector step serves this render: the processor has AVX2 and FMA, and the render's
// constants (with a view's rows) lie in the range its bounds need.
bool WideLanesServe(const StepSetup& s) noexcept;

struct WideBatch {
    int completed = 0;           // steps every lane completed
    std::int64_t laneSteps = 0;  // lane steps the x87 arithmetic took over
};

// Steps the first `registers` × 4 lanes (registers 1 or 2) in lockstep, exactly as the x87
// lockstep does, until `count` steps are done or a lane's step fails. Positions go to
// out[step × registers × 4 + lane]. Only when WideLanesServe(s), in `unit` (None: the best the
// processor has), which the processor must have.
WideBatch IntegrateWideLanes(const StepSetup& s, WideLanes& lanes, int registers, gfx::Point* out,
                             int count, VectorUnit unit = VectorUnit::None) noexcept;

}  // namespace render
