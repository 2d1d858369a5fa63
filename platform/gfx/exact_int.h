// Exact integer helpers for the line rasterisers. Line end points may lie anywhere in the
// 32-bit range, so some products need 128 bits and one comparison needs 256.
#pragma once

#include <cstdint>

namespace gfx::detail {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// floor(a / b) and ceil(a / b) for b > 0.
template <class Int>
constexpr Int FloorDiv(Int a, Int b) noexcept {
    const Int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
template <class Int>
constexpr Int CeilDiv(Int a, Int b) noexcept {
    const Int q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// floor(sqrt(n)) for n < 2^62.
std::uint64_t ISqrt(std::uint64_t n) noexcept;

// a * a < b * c, exactly, for any 128-bit operands.
bool SquareLess(UInt128 a, UInt128 b, UInt128 c) noexcept;

}  // namespace gfx::detail
