/*
 * Compares a square with a product exactly by widening both to 256 bits, built from 64-bit half
 * products, so no operand is too large.
 */
#include "gfx/exact_int.h"

namespace gfx::detail {

namespace {

struct UInt256 {
    UInt128 hi;
    UInt128 lo;
};

UInt256 Multiply(UInt128 x, UInt128 y) noexcept {
    const UInt128 mask = ~std::uint64_t{0};
    const UInt128 x0 = x & mask, x1 = x >> 64, y0 = y & mask, y1 = y >> 64;
    const UInt128 p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    // Three 64-bit parts: cannot overflow 128 bits.
    const UInt128 mid = (p01 & mask) + (p10 & mask) + (p00 >> 64);
    // The upper half of mid is the carry into hi, which cannot wrap because the full product stays
    // below 2^256.
    return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | (p00 & mask)};
}

}  // namespace

bool SquareLess(UInt128 a, UInt128 b, UInt128 c) noexcept {
    const UInt256 left = Multiply(a, a);
    const UInt256 right = Multiply(b, c);
    return left.hi != right.hi ? left.hi < right.hi : left.lo < right.lo;
}

}  // namespace gfx::detail
