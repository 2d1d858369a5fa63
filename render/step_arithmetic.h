// The arithmetic every step shares, whichever loop runs it: the truncation of a scaled
// coordinate, the failure tests and the placement of a point in the image. Inline, for the
// hot loops of one trajectory and of several interleaved.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gfx/canvas.h"
#include "render/trajectory.h"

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

}  // namespace render::step_arithmetic
