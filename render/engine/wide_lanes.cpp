/*
 * Prepares and starts the vector stepping of several trajectories, and redoes in x87 arithmetic
 * the lanes whose vector result is not settled. WideLanesServe tells beforehand whether the
 * processor and the render's constants allow it; IntegrateWideLanes then packs the constants into
 * one WideInputs and calls the AVX2 or AVX-512 kernel. RedoUnsettled steps lanes again and marks
 * those whose new point is not workable. On processors other than x86-64 nothing serves and no
 * steps are made.
 */
#include "render/engine/wide_lanes.h"

#include <bit>
#include <cstdint>

#include "render/engine/params.h"
#include "render/engine/step_arithmetic.h"
#include "render/engine/wide_lanes_entry.h"

namespace render {

#if defined(__x86_64__)

namespace {

using step_arithmetic::Extended;
using step_arithmetic::Placement;
using wide_kernel::kIntegerBias;
using wide_kernel::kLeast;
using wide_kernel::kMost;
using wide_kernel::kPixelMost;

// Zero of either sign, or a magnitude from kLeast up to but not including kMost. A NaN or an
// infinity fails the comparisons, so neither is workable.
bool Workable(double v) noexcept {
    const double magnitude = v < 0 ? -v : v;
    return v == 0 || (magnitude >= kLeast && magnitude < kMost);
}

bool Workable(double x, double y, double z) noexcept {
    return Workable(x) && Workable(y) && Workable(z);
}

// The lanes from `first` on whose points are not workable.
int Unworkable(const WideLanes& lanes, int first) noexcept {
    int forced = 0;
    for (int l = 0; l < kWideRegisterLanes; ++l) {
        if (!Workable(lanes.x[first + l], lanes.y[first + l], lanes.z[first + l])) {
            forced |= 1 << l;
        }
    }
    return forced;
}

// The render's numbers as the kernels take them.
wide_kernel::WideInputs InputsOf(const StepSetup& s, const WideLanes& lanes, int registers) {
    wide_kernel::WideInputs in;
    const step_arithmetic::StepConstants k = step_arithmetic::ConstantsOf(s);
    in.setup = &s;
    in.exact = k;
    in.placement = step_arithmetic::PlacementOf(s);
    in.ts = k.ts;
    // The nearest double and then what it leaves out, so that the pair carries the extended value;
    // the high part has to be set first.
    in.tsaHi = static_cast<double>(k.tsa);
    in.tsaLo = static_cast<double>(k.tsa - Extended{in.tsaHi});
    in.b = k.b;
    in.c = k.c;
    in.scale = k.scale;
    in.floorPixels = s.floorPixels;
    in.ts201 = 2.01 * k.ts;
    in.ts101 = 1.01 * k.ts;
    // A settled coordinate is workable and gives a pixel product below 2^51.
    const double scale = k.scale < 0 ? -k.scale : k.scale;
    // A scale of 0 sets no limit and must not be divided by. The factor just below 1 leaves room
    // for the rounding of the division.
    const double pixelValueMost = scale == 0 ? kMost : kPixelMost / scale * (1 - 0x1p-20);
    const double valueMost = pixelValueMost < kMost ? pixelValueMost : kMost;
    // A double v in [2^e, 2^(e+1)) has a half spacing of 2^(e−53), which is more than v × 2^−54
    // and at most v × 2^−53. So a half spacing within these two bounds puts the value's magnitude
    // between kLeast and valueMost.
    in.leastHalfSpacing = kLeast * 0x1p-53;
    in.mostHalfSpacing = valueMost * 0x1p-54;
    const std::int64_t across =
        std::int64_t{in.placement == Placement::ZY ? 0 : s.halfWidth} + s.offsetLeft;
    const std::int64_t down =
        std::int64_t{in.placement == Placement::XZ ? 0 : s.halfHeight} + s.offsetTop;
    const auto biasBits = std::bit_cast<std::int64_t>(kIntegerBias);
    // Where neighbouring doubles are 1 apart, the bits of kIntegerBias + n are biasBits + n;
    // taking away acrossBias leaves n + across, so one subtraction removes the bias and adds the
    // offset.
    in.acrossBias = biasBits - across;
    in.downBias = biasBits - down;
    for (int i = 0; i < 6; ++i) {
        const Extended row = s.viewRows ? (*s.viewRows)[i] : 0;
        in.rowHi[i] = static_cast<double>(row);
        in.rowLo[i] = static_cast<double>(row - Extended{in.rowHi[i]});
    }
    in.forced[0] = Unworkable(lanes, 0);
    in.forced[1] = registers >= 2 ? Unworkable(lanes, kWideRegisterLanes) : 0;
    return in;
}

// The x87 step of one lane, placed as the kernel places it.
bool StepAgain(const wide_kernel::WideInputs& in, double x, double y, double z, Point3& next,
               gfx::Point& position) noexcept {
    return step_arithmetic::WithStepKind<false>(
        in.placement, in.floorPixels, [&](auto placement, auto floored) {
            return step_arithmetic::X87Step<placement(), floored()>(*in.setup, in.exact, x, y, z,
                                                                    next, position);
        });
}

}  // namespace

namespace wide_kernel {

// A clear bit in `settled` asks for a redo: if only bit 2 is clear, lane 2 alone is stepped again,
// and the other lanes of `next` and `out` stay untouched.
bool RedoUnsettled(const WideInputs& in, const RegisterLanes& from, int settled,
                   RegisterLanes& next, int& forced, gfx::Point* out,
                   std::int64_t& redone) noexcept {
    bool failed = false;
    forced = 0;
    for (int l = 0; l < kWideRegisterLanes; ++l) {
        if ((settled >> l & 1) == 0) {
            Point3 point;
            // StepAgain stands left of `||` so that it runs for each unsettled lane, even after
            // one has failed.
            failed = StepAgain(in, from.x[l], from.y[l], from.z[l], point, out[l]) || failed;
            next.x[l] = point.x;
            next.y[l] = point.y;
            next.z[l] = point.z;
            ++redone;
            if (!Workable(point.x, point.y, point.z)) {
                forced |= 1 << l;
            }
        }
    }
    return failed;
}

}  // namespace wide_kernel

VectorUnit ProcessorVectorUnit() noexcept {
    static const VectorUnit unit = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
            return VectorUnit::None;
        }
        // All three AVX-512 parts are needed; a processor lacking one of them falls back to AVX2.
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

// The one place an instruction set is chosen.
WideBatch IntegrateWideLanes(const StepSetup& s, WideLanes& lanes, int registers, gfx::Point* out,
                             int count, VectorUnit unit) noexcept {
    // None stands for the processor's own best unit. Another value is taken as it is, so it must
    // name a unit the processor has.
    if (unit == VectorUnit::None) {
        unit = ProcessorVectorUnit();
    }
    const wide_kernel::WideInputs in = InputsOf(s, lanes, registers);
    return unit == VectorUnit::Avx512
               ? wide_kernel::IntegrateAvx512(in, lanes, registers, out, count)
               : wide_kernel::IntegrateAvx2(in, lanes, registers, out, count);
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
