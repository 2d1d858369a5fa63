// Exact integer helpers for the line rasterisers. Line end points may lie anywhere in the
// 32-bit range, so some products need 128 bits and one comparison needs 256.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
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

namespace roots {
// floor(sqrt(n)) for small n, where most calls land: the rows of a narrow pen's end discs.
inline constexpr std::size_t kTableSize = 4096;
constexpr std::array<std::uint8_t, kTableSize> MakeTable() noexcept {
    std::array<std::uint8_t, kTableSize> table{};
    std::uint8_t root = 0;
    for (std::size_t n = 0; n < kTableSize; ++n) {
        if (std::size_t{root + 1u} * (root + 1u) <= n) {
            ++root;
        }
        table[n] = root;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, kTableSize> kTable = MakeTable();
}  // namespace roots

// floor(sqrt(n)) for n < 2^62.
inline std::uint64_t ISqrt(std::uint64_t n) noexcept {
    if (n < roots::kTableSize) {
        return roots::kTable[n];
    }
    // The double root is off by at most one; fix it up exactly.
    auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (s * s > n) {
        --s;
    }
    while ((s + 1) * (s + 1) <= n) {
        ++s;
    }
    return s;
}

// a * a < b * c, exactly, for any 128-bit operands.
bool SquareLess(UInt128 a, UInt128 b, UInt128 c) noexcept;

}  // namespace gfx::detail
