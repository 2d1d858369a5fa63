/*
 * Decides whether a pixel belongs to a line by evaluating the geometric rule for that pixel alone,
 * in integers wide enough that nothing is rounded early. LinePixels tries the pixels of a clamped
 * box, LineCovers sends each one to the thin or the wide rule by pen width, and the wide rule ends
 * in a 256-bit comparison for pixels alongside the segment. The functions keep no state, so calls
 * are independent and may come in any order.
 */
#include "line_oracle.h"

#include <algorithm>
#include <array>

namespace test_support {

namespace {

__extension__ typedef __int128 Int128;
using UInt128 = OracleUInt128;

// 256-bit product with 32-bit limbs, least significant first.
using Wide = std::array<std::uint32_t, 8>;

// Schoolbook multiplication over four 32-bit limbs a side. The sum t cannot overflow: at its
// largest it is (2^32 - 1)^2 + 2 (2^32 - 1), which is exactly 2^64 - 1.
Wide Product(UInt128 x, UInt128 y) {
    std::array<std::uint64_t, 4> xs{}, ys{};
    for (int i = 0; i < 4; ++i) {
        xs[i] = static_cast<std::uint32_t>(x >> (32 * i));
        ys[i] = static_cast<std::uint32_t>(y >> (32 * i));
    }
    Wide out{};
    for (int i = 0; i < 4; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < 4; ++j) {
            const std::uint64_t t = xs[i] * ys[j] + out[i + j] + carry;
            out[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Earlier rows reach only out[i + 3], so this limb is still zero and a plain store is
        // enough.
        out[i + 4] = static_cast<std::uint32_t>(carry);
    }
    return out;
}

bool Less(const Wide& l, const Wide& r) {
    // The most significant differing limb decides, hence the walk down from 7.
    for (int i = 7; i >= 0; --i) {
        if (l[i] != r[i]) {
            return l[i] < r[i];
        }
    }
    return false;
}

UInt128 Magnitude(Int128 v) {
    // Negating after the conversion to unsigned keeps the most negative value well defined.
    return v < 0 ? -static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

std::int64_t Abs(std::int64_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

bool ExactSquareLess(UInt128 a, UInt128 b, UInt128 c) {
    return Less(Product(a, a), Product(b, c));
}

bool ThinLineCovers(LinePoint a, LinePoint b, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = Abs(dx) >= Abs(dy);
    const std::int64_t n = xMajor ? Abs(dx) : Abs(dy);
    const std::int64_t m = xMajor ? Abs(dy) : Abs(dx);
    if (n == 0) {
        return false;
    }
    const std::int64_t majorStep = xMajor ? dx : dy, minorStep = xMajor ? dy : dx;
    const std::int64_t majorOffset = xMajor ? x - a.x : y - a.y;
    const std::int64_t minorOffset = xMajor ? y - a.y : x - a.x;
    // k: how far along the major axis, in the line's direction.
    const std::int64_t k = majorStep > 0 ? majorOffset : -majorOffset;
    if (k < 0 || k >= n) {
        return false;
    }
    // The exact minor offset k * m / n, rounded to nearest with a tie staying behind.
    const Int128 product = Int128{k} * m;
    // From (0, 0) to (4, 2), n = 4 and m = 2: k = 1 gives 0 rest 2, and 4 > 4 is false, so y stays
    // 0; k = 3 gives 1 rest 2, so y is 1.
    const auto whole = static_cast<std::int64_t>(product / n);
    const auto rest = static_cast<std::int64_t>(product % n);
    const std::int64_t rounded = whole + (2 * Int128{rest} > n ? 1 : 0);
    // The rounding worked on magnitudes; putting the sign back last makes ties lean towards a in
    // both directions.
    const std::int64_t expected = minorStep >= 0 ? rounded : -rounded;
    return minorOffset == expected;
}

bool WideLineCovers(LinePoint a, LinePoint b, std::int64_t width, std::int64_t x, std::int64_t y) {
    // Doubled coordinates keep the half-pixel shift of an even width in integers.
    const Int128 shift = width % 2 == 0 ? 1 : 0;
    const Int128 ax = 2 * Int128{a.x} - shift, ay = 2 * Int128{a.y} - shift;
    const Int128 bx = 2 * Int128{b.x} - shift, by = 2 * Int128{b.y} - shift;
    const Int128 px = 2 * Int128{x}, py = 2 * Int128{y};
    // In doubled coordinates "closer than width / 2" becomes "closer than width", so squared
    // distances are compared with ww.
    const Int128 ww = Int128{width} * width;
    const Int128 dx = bx - ax, dy = by - ay;
    const Int128 qx = px - ax, qy = py - ay;
    const Int128 dd = dx * dx + dy * dy;
    const Int128 t = qx * dx + qy * dy;
    // Beyond either end the nearest point of the segment is that end.
    if (dd == 0 || t <= 0) {
        return qx * qx + qy * qy < ww;
    }
    if (t >= dd) {
        const Int128 rx = px - bx, ry = py - by;
        return rx * rx + ry * ry < ww;
    }
    // Between them the distance is |cross(q, d)| / |d|.
    const Int128 cross = qx * dy - qy * dx;
    // From (0, 0) to (10, 0) with width 3, pixel (5, 1) has cross = -40 and 1600 < 9 * 400, so it
    // is covered; pixel (5, 2) has 6400 and is not.
    return ExactSquareLess(Magnitude(cross), static_cast<UInt128>(ww), static_cast<UInt128>(dd));
}

bool LineCovers(LinePoint a, LinePoint b, std::int64_t pen, std::int64_t x, std::int64_t y) {
    return pen <= 1 ? ThinLineCovers(a, b, x, y) : WideLineCovers(a, b, pen, x, y);
}

PixelSet LinePixels(std::int32_t width, std::int32_t height, std::int64_t pen, LinePoint a,
                    LinePoint b) {
    // No covered pixel lies further than the pen's width outside the end points' box.
    const std::int64_t margin = std::max<std::int64_t>(pen, 1) + 1;
    // A box wholly outside the image leaves left > right or top > bottom, so the loops do nothing
    // and the set is empty.
    const std::int64_t left = std::max<std::int64_t>(0, std::min(a.x, b.x) - margin);
    const std::int64_t right = std::min<std::int64_t>(width - 1, std::max(a.x, b.x) + margin);
    const std::int64_t top = std::max<std::int64_t>(0, std::min(a.y, b.y) - margin);
    const std::int64_t bottom = std::min<std::int64_t>(height - 1, std::max(a.y, b.y) + margin);
    PixelSet pixels;
    for (std::int64_t y = top; y <= bottom; ++y) {
        for (std::int64_t x = left; x <= right; ++x) {
            if (LineCovers(a, b, pen, x, y)) {
                pixels.insert({x, y});
            }
        }
    }
    return pixels;
}

}  // namespace test_support
