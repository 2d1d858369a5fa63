// The x87 step, written once for every loop that runs it: the single trajectory's, the x87
// lockstep of several and the vector step's fallback. The stored coordinates, the truncation
// of each scaled coordinate, the failure tests and the placement of the point in the image.
// Inline, for the hot loops.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "gfx/canvas.h"
#include "render/engine/params.h"
#include "render/engine/step_setup.h"
#include "render/engine/view.h"

namespace render::step_arithmetic {

using Extended = long double;

// A truncation into a signed 64-bit integer is an invalid operation from this magnitude on.
constexpr Extended kTruncationLimit = 0x1p63L;

// 32-bit sums wrap, as the pixel arithmetic always has.
inline std::int32_t WrappingSum(std::int32_t a, std::int32_t b, std::int32_t c) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                     static_cast<std::uint32_t>(c));
}

inline bool Truncatable(Extended product) noexcept {
    return std::fabs(product) < kTruncationLimit;  // false for NaN too
}

// Truncation toward zero into a signed 64-bit integer, giving INT64_MIN (the x87 "integer
// indefinite") for anything out of range. SSE3's fisttp does this without touching the
// rounding mode and, unlike a C++ cast, is defined for every operand.
inline std::int64_t TruncateOrIndefinite(Extended value) noexcept {
#if defined(__x86_64__) && defined(__SSE3__)
    std::int64_t result;
    asm("fisttpll %0" : "=m"(result) : "t"(value) : "st");
    return result;
#else
    return Truncatable(value) ? static_cast<std::int64_t>(value)
                              : std::numeric_limits<std::int64_t>::min();
#endif
}

// The truncation of `value` as TruncateOrIndefinite gives it, and whether it went up (as it
// does for a negative value with a fraction), so that one less is the floor. The failure rules
// stay the truncation's. One block of x87 code that takes the value in st(0) and st(1) and
// consumes both: it pushes nothing beyond its operands, since a push onto a full register stack
// gives a NaN (the step would fail) and the compiler keeps room for the operands only.
inline std::int64_t TruncateNotingRise(Extended value, bool& wentUp) noexcept {
#if defined(__x86_64__) && defined(__SSE3__)
    std::int64_t result;
    asm("fisttpll %[result]\n\t"
        "fildll %[result]\n\t"
        "fcomip %%st(1), %%st\n\t"
        "fstp %%st(0)"
        : [result] "=m"(result), "=@cca"(wentUp)
        : "t"(value), "u"(value)
        : "st", "st(1)");
    return result;
#else
    const std::int64_t result = TruncateOrIndefinite(value);
    wentUp = static_cast<Extended>(result) > value;
    return result;
#endif
}

// One less where the truncation went up. Unsigned, so that an indefinite truncation (whose
// step has failed) wraps rather than overflows.
inline std::int64_t Lowered(std::int64_t truncated, bool wentUp) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(truncated) -
                                     static_cast<std::uint64_t>(wentUp));
}

// The low 32 bits, read as a two's-complement value.
inline std::int32_t Low32(std::int64_t wide) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// A stored coordinate that overflowed: from finite operands only an infinity can come.
inline bool IsInfinite(double d) noexcept {
    return (std::bit_cast<std::uint64_t>(d) & 0x7FF0000000000000u) == 0x7FF0000000000000u;
}

// True when any flag is, evaluated without the branches of a short-circuit ||.
template <class... Flags>
constexpr bool AnyOf(Flags... flags) noexcept {
    return (0u | ... | static_cast<unsigned>(flags)) != 0u;
}

// How a step's position is found: one of the axis planes, none, or the turned point of a view.
enum class Placement { XY, ZY, XZ, None, Turned };

inline Placement PlacementOf(const StepSetup& s) noexcept {
    if (s.viewRows) {
        return Placement::Turned;
    }
    switch (s.plane) {
        case Plane::XY:
            return Placement::XY;
        case Plane::ZY:
            return Placement::ZY;
        case Plane::XZ:
            return Placement::XZ;
        case Plane::None:
            break;
    }
    return Placement::None;
}

// Calls run(placement, floored) with the two as compile-time constants (std::integral_constant),
// so that each loop is compiled once for each kind of step it can meet, and chosen once per
// batch rather than tested at every step. `NoneApart`: whether "any other" plane has a loop of
// its own; the lockstep loops step it as the x-y plane, since RunBatches draws none of its
// positions (and a loop of its own there costs the others some 8 %).
template <bool NoneApart, class Run>
decltype(auto) WithStepKind(Placement placement, bool floored, Run&& run) {
    const auto withFloor = [&](auto placed) -> decltype(auto) {
        return floored ? run(placed, std::true_type{}) : run(placed, std::false_type{});
    };
    switch (placement) {
        case Placement::ZY:
            return withFloor(std::integral_constant<Placement, Placement::ZY>{});
        case Placement::XZ:
            return withFloor(std::integral_constant<Placement, Placement::XZ>{});
        case Placement::Turned:
            return withFloor(std::integral_constant<Placement, Placement::Turned>{});
        case Placement::None:
            if constexpr (NoneApart) {
                return withFloor(std::integral_constant<Placement, Placement::None>{});
            }
            break;
        case Placement::XY:
            break;
    }
    return withFloor(std::integral_constant<Placement, Placement::XY>{});
}

template <Placement ThePlacement>
inline gfx::Point Project(const StepSetup& s, std::int64_t px, std::int64_t py,
                          std::int64_t pz) noexcept {
    if constexpr (ThePlacement == Placement::ZY) {
        return {WrappingSum(0, Low32(pz), s.offsetLeft),
                WrappingSum(s.halfHeight, Low32(py), s.offsetTop)};
    } else if constexpr (ThePlacement == Placement::XZ) {
        return {WrappingSum(s.halfWidth, Low32(px), s.offsetLeft),
                WrappingSum(0, Low32(pz), s.offsetTop)};
    } else {
        return {WrappingSum(s.halfWidth, Low32(px), s.offsetLeft),
                WrappingSum(s.halfHeight, Low32(py), s.offsetTop)};
    }
}

// The constants of every step of a render. All but one are doubles, kept as doubles: the
// x87 unit takes a double straight from memory as an operand, while an extended value needs
// a slow load of its own at every use.
struct StepConstants {
    double ts = 0;
    Extended tsa = 0;  // the time step times a, rounded to extended once
    double b = 0;
    double c = 0;
    double scale = 0;
    // The bits of a magnitude below which a stored coordinate's product with the scale is surely
    // truncatable: below 2^62 however the product rounds.
    std::uint64_t surelyTruncatableBelow = 0;
};

// Called at the top of every iteration of a stepping loop: the doubles are then read from
// memory where they are used, as operands of the x87 instructions themselves. Left to itself,
// GCC holds them on the x87 register stack across the loop, which fills the stack's eight
// places, so that every iteration spills the point and reloads all of it.
inline void ReadFromMemoryEachStep(StepConstants& k) noexcept {
    asm("" : "+m"(k.ts), "+m"(k.b), "+m"(k.c), "+m"(k.scale));
}

inline StepConstants ConstantsOf(const ParamBlock& params, double pixelScale) noexcept {
    const double magnitude = std::fabs(pixelScale);
    const double sureBelow =
        magnitude > 0 ? 0x1p62 / magnitude : std::numeric_limits<double>::infinity();
    return {TimeStep,   Extended{TimeStep} * Extended{params.a}, params.b, params.c,
            pixelScale, std::bit_cast<std::uint64_t>(sureBelow)};
}

inline StepConstants ConstantsOf(const StepSetup& s) noexcept {
    return ConstantsOf(s.params, s.pixelScale);
}

// The point after (x0, y0, z0): each coordinate evaluated in extended precision in the
// grouping of the equations and stored once to a double. An overflow shows as an infinity.
inline Point3 StoredStep(const StepConstants& k, Extended x0, Extended y0, Extended z0) noexcept {
    const Extended ts = k.ts;
    const Extended b = k.b;
    const Extended c = k.c;
    return {static_cast<double>((k.tsa * (y0 - x0)) + x0),
            static_cast<double>(((((b - z0) * x0) - y0) * ts) + y0),
            static_cast<double>((((x0 * y0) - (c * z0)) * ts) + z0)};
}

// True when the product of the stored coordinate `d` with the scale is surely truncatable:
// its magnitude, compared as bits, is below the constants' bound. False for an infinity and
// NaN too. A test of integers for a coordinate the placement does not use, in place of the
// product and its truncation in the x87 unit.
inline bool SurelyTruncatable(const StepConstants& k, double d) noexcept {
    return (std::bit_cast<std::uint64_t>(d) & 0x7FFFFFFFFFFFFFFFu) < k.surelyTruncatableBelow;
}

// Whether the step to `next` failed, by the rule itself: a stored coordinate overflowed, or the
// truncation of a scaled coordinate, the view's turned ones too, would be invalid. The hot path
// tests the coordinates a placement does not use only for being surely truncatable, which can
// err only towards failing; a step that seems to fail is decided here, off that path.
template <Placement ThePlacement>
[[gnu::always_inline]] inline bool FailsByTheRule(const StepSetup& s, const StepConstants& k,
                                                  const Point3& next) noexcept {
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Extended scale = k.scale;
    bool failed = AnyOf(IsInfinite(next.x), IsInfinite(next.y), IsInfinite(next.z),
                        TruncateOrIndefinite(Extended{next.x} * scale) == kIndefinite,
                        TruncateOrIndefinite(Extended{next.y} * scale) == kIndefinite,
                        TruncateOrIndefinite(Extended{next.z} * scale) == kIndefinite);
    if constexpr (ThePlacement == Placement::Turned) {
        const std::array<double, 2> turned = TurnedPoint(next, *s.viewRows);
        failed = failed || AnyOf(TruncateOrIndefinite(Extended{turned[0]} * scale) == kIndefinite,
                                 TruncateOrIndefinite(Extended{turned[1]} * scale) == kIndefinite);
    }
    return failed;
}

// The step of StoredStep in x87 code of its own, from a point in memory to `next` in memory,
// with the same operations in the same order. Every operand is in memory, so GCC keeps nothing
// of it on the register stack: left to itself, it shuffles the stack and spills extended values
// at every step. It needs two places on the stack, which its clobbers keep free. `next` is
// written while the point is still read, so the two must be apart.
inline void StoredStepInMemory(const StepConstants& k, const double& x0, const double& y0,
                               const double& z0, Point3& next) noexcept {
#if defined(__x86_64__)
    asm("fldl %[y0]\n\t"
        "fsubl %[x0]\n\t"  // y0 - x0
        "fldt %[tsa]\n\t"
        "fmulp %%st, %%st(1)\n\t"  // tsa * (y0 - x0)
        "faddl %[x0]\n\t"
        "fstpl %[nx]\n\t"
        "fldl %[b]\n\t"
        "fsubl %[z0]\n\t"  // b - z0
        "fmull %[x0]\n\t"
        "fsubl %[y0]\n\t"
        "fmull %[ts]\n\t"
        "faddl %[y0]\n\t"
        "fstpl %[ny]\n\t"
        "fldl %[c]\n\t"
        "fmull %[z0]\n\t"  // c * z0
        "fldl %[x0]\n\t"
        "fmull %[y0]\n\t"         // x0 * y0, above c * z0
        "fsub %%st(1), %%st\n\t"  // x0 * y0 - c * z0
        "fstp %%st(1)\n\t"
        "fmull %[ts]\n\t"
        "faddl %[z0]\n\t"
        "fstpl %[nz]"
        : [nx] "=m"(next.x), [ny] "=m"(next.y), [nz] "=m"(next.z)
        : [x0] "m"(x0), [y0] "m"(y0), [z0] "m"(z0), [tsa] "m"(k.tsa), [ts] "m"(k.ts), [b] "m"(k.b),
          [c] "m"(k.c)
        : "st", "st(1)");
#else
    next = StoredStep(k, x0, y0, z0);
#endif
}

// The truncation of the product of a stored coordinate with the scale, as TruncateOrIndefinite
// gives it, from memory.
inline std::int64_t ScaledTruncation(const double& d, const double& scale) noexcept {
#if defined(__x86_64__) && defined(__SSE3__)
    std::int64_t result;
    asm("fldl %[d]\n\t"
        "fmull %[scale]\n\t"
        "fisttpll %[result]"
        : [result] "=m"(result)
        : [d] "m"(d), [scale] "m"(scale)
        : "st");
    return result;
#else
    return TruncateOrIndefinite(Extended{d} * scale);
#endif
}

// The same, noting whether the truncation went up, as TruncateNotingRise does.
inline std::int64_t ScaledTruncationNotingRise(const double& d, const double& scale,
                                               bool& wentUp) noexcept {
#if defined(__x86_64__) && defined(__SSE3__)
    std::int64_t result;
    asm("fldl %[d]\n\t"
        "fmull %[scale]\n\t"
        "fld %%st(0)\n\t"
        "fisttpll %[result]\n\t"
        "fildll %[result]\n\t"
        "fcomip %%st(1), %%st\n\t"
        "fstp %%st(0)"
        : [result] "=m"(result), "=@cca"(wentUp)
        : [d] "m"(d), [scale] "m"(scale)
        : "st", "st(1)");
    return result;
#else
    return TruncateNotingRise(Extended{d} * scale, wentUp);
#endif
}

// The truncation of a product, and (`Floored`) whether it went up, so that Lowered gives the
// floor once the truncation has been tested for failing.
template <bool Floored>
inline std::int64_t TruncateFor(Extended product, bool& wentUp) noexcept {
    if constexpr (Floored) {
        return TruncateNotingRise(product, wentUp);
    } else {
        return TruncateOrIndefinite(product);
    }
}

// The same for the product of a stored coordinate with the scale, from memory.
template <bool Floored>
inline std::int64_t ScaledTruncationFor(const double& d, const double& scale,
                                        bool& wentUp) noexcept {
    if constexpr (Floored) {
        return ScaledTruncationNotingRise(d, scale, wentUp);
    } else {
        return ScaledTruncation(d, scale);
    }
}

// One step from (x0, y0, z0) to `next`, with the new point's place in the image: the plane's,
// the view's turned x and y placed as the x-y plane places its point, or none at all
// (`position` untouched). True when the step fails: a stored coordinate overflowed or the
// truncation of a scaled coordinate (every one, whichever the placement, and a view's turned
// ones) would be invalid. The failure is decided on the truncations; `Floored` (a setup whose
// floorPixels is set; a template argument, so that the truncating loops pay nothing for it)
// then takes one from those that went up. A plane's steps run in x87 code of their own from
// memory to memory and truncate the two products the plane places; the coordinates a step
// does not place (one of a plane's, all three of a view's) are tested as SurelyTruncatable
// does, and a step that seems to fail is decided by FailsByTheRule.
template <Placement ThePlacement, bool Floored = false>
[[gnu::always_inline]] inline bool X87Step(const StepSetup& s, const StepConstants& k,
                                           const double& x0, const double& y0, const double& z0,
                                           Point3& next, gfx::Point& position) noexcept {
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    if constexpr (ThePlacement == Placement::Turned || ThePlacement == Placement::None) {
        const Extended scale = k.scale;
        next = StoredStep(k, x0, y0, z0);
        // The stored coordinates only tested, as integers; the turned ones placed.
        bool failed = AnyOf(!SurelyTruncatable(k, next.x), !SurelyTruncatable(k, next.y),
                            !SurelyTruncatable(k, next.z));
        if constexpr (ThePlacement == Placement::Turned) {
            const std::array<double, 2> turned = TurnedPoint(next, *s.viewRows);
            bool upX = false;
            bool upY = false;
            std::int64_t tx = TruncateFor<Floored>(Extended{turned[0]} * scale, upX);
            std::int64_t ty = TruncateFor<Floored>(Extended{turned[1]} * scale, upY);
            failed = failed || AnyOf(tx == kIndefinite, ty == kIndefinite);
            if constexpr (Floored) {
                tx = Lowered(tx, upX);
                ty = Lowered(ty, upY);
            }
            position = Project<Placement::XY>(s, tx, ty, 0);
        }
        if (failed) [[unlikely]] {
            failed = FailsByTheRule<ThePlacement>(s, k, next);
        }
        return failed;
    }
    StoredStepInMemory(k, x0, y0, z0, next);
    // The plane places two coordinates, truncated (and rounded down when Floored); the third
    // is only tested, as an integer, for being surely truncatable.
    constexpr bool kPlacesX = ThePlacement == Placement::XY || ThePlacement == Placement::XZ;
    constexpr bool kPlacesY = ThePlacement == Placement::XY || ThePlacement == Placement::ZY;
    constexpr bool kPlacesZ = ThePlacement == Placement::ZY || ThePlacement == Placement::XZ;
    bool failed = false;
    const auto pixel = [&](auto placed, const double& d) -> std::int64_t {
        if constexpr (placed()) {
            bool wentUp = false;
            const std::int64_t truncated = ScaledTruncationFor<Floored>(d, k.scale, wentUp);
            failed = failed || truncated == kIndefinite;
            return Floored ? Lowered(truncated, wentUp) : truncated;
        } else {
            failed = failed || !SurelyTruncatable(k, d);
            return 0;
        }
    };
    const std::int64_t px = pixel(std::bool_constant<kPlacesX>{}, next.x);
    const std::int64_t py = pixel(std::bool_constant<kPlacesY>{}, next.y);
    const std::int64_t pz = pixel(std::bool_constant<kPlacesZ>{}, next.z);
    if (failed) [[unlikely]] {
        failed = FailsByTheRule<ThePlacement>(s, k, next);
    }
    position = Project<ThePlacement>(s, px, py, pz);
    return failed;
}

}  // namespace render::step_arithmetic
