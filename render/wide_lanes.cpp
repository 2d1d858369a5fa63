#include "render/wide_lanes.h"

#include <bit>
#include <cstdint>

#include "render/params.h"
#include "render/step_arithmetic.h"
#include "render/view.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// This file is compiled with -ffp-contract=off: the error-free sums below are exact only if
// every addition and multiplication is rounded on its own, never fused by the compiler.

namespace render {

#if defined(__x86_64__)

namespace {

using step_arithmetic::Placement;

// One rounding of an extended operation moves its value by at most 2^-64 of itself. The
// bounds also carry a margin of 2^-10 of themselves, which covers their own rounding and the
// residue of the approximation (about 2^-100 of the values) many times over.
constexpr double kRoundingBound = 0x1p-64 * (1 + 0x1p-10);

// The vector step takes coordinates that are zero or of magnitude 2^-200 to 2^200, and
// constants of the same range: no product or error term of those can underflow or overflow
// a double, which the exactness of the error-free operations needs.
constexpr double kLeast = 0x1p-200;
constexpr double kMost = 0x1p200;

// Pixel products below 2^51 in magnitude are whole numbers at a spacing of one or finer, and
// convert to integers by the addition of kIntegerBias.
constexpr double kPixelMost = 0x1p51;
constexpr double kIntegerBias = 0x1.8p52;

bool Workable(double v) noexcept {
    const double magnitude = v < 0 ? -v : v;
    return v == 0 || (magnitude >= kLeast && magnitude < kMost);
}

namespace avx512 {
#define QUIVVEL_WIDE_TARGET "avx2,fma,avx512f,avx512vl,avx512dq"
#include "render/wide_lanes_kernel.inc"
#undef QUIVVEL_WIDE_TARGET
}  // namespace avx512

namespace avx2 {
#define QUIVVEL_WIDE_TARGET "avx2,fma"
#include "render/wide_lanes_kernel.inc"
#undef QUIVVEL_WIDE_TARGET
}  // namespace avx2

}  // namespace

VectorUnit ProcessorVectorUnit() noexcept {
    static const VectorUnit unit = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
            return VectorUnit::None;
        }
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                       __builtin_cpu_supports("avx512dq")
                   ? VectorUnit::Avx512
                   : VectorUnit::Avx2;
    }();
    return unit;
}

bool WideLanesServe(const StepSetup& s) noexcept {
    if (ProcessorVectorUnit() == VectorUnit::None) {
        return false;
    }
    const step_arithmetic::StepConstants k = step_arithmetic::ConstantsOf(s);
    bool workable = Workable(k.ts) && Workable(static_cast<double>(k.tsa)) && Workable(k.b) &&
                    Workable(k.c) && Workable(k.scale);
    if (s.viewRows) {
        for (const long double row : *s.viewRows) {
            workable = workable && Workable(static_cast<double>(row));
        }
    }
    return workable;
}

WideBatch IntegrateWideLanes(const StepSetup& s, WideLanes& lanes, int registers, gfx::Point* out,
                             int count, VectorUnit unit) noexcept {
    if (unit == VectorUnit::None) {
        unit = ProcessorVectorUnit();
    }
    return unit == VectorUnit::Avx512 ? avx512::IntegrateRegisters(s, lanes, registers, out, count)
                                      : avx2::IntegrateRegisters(s, lanes, registers, out, count);
}

#else

VectorUnit ProcessorVectorUnit() noexcept {
    return VectorUnit::None;
}

bool WideLanesServe(const StepSetup&) noexcept {
    return false;
}

WideBatch IntegrateWideLanes(const StepSetup&, WideLanes&, int, gfx::Point*, int,
                             VectorUnit) noexcept {
    return {};
}

#endif

}  // namespace render
