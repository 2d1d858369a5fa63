#include "line_reference.h"

#include <gmp.h>

#include <cstdlib>

namespace fuzzref {

namespace {

__extension__ typedef __int128 Int128;

Int128 Abs(Int128 v) {
    return v < 0 ? -v : v;
}

// An exact integer for products past 128 bits.
class Big {
  public:
    explicit Big(Int128 v) {
        const bool negative = v < 0;
        const auto magnitude = static_cast<unsigned __int128>(negative ? -v : v);
        mpz_init_set_ui(z_, static_cast<unsigned long>(magnitude >> 64));
        mpz_mul_2exp(z_, z_, 64);
        mpz_add_ui(z_, z_, static_cast<unsigned long>(magnitude & ~0UL));
        if (negative) {
            mpz_neg(z_, z_);
        }
    }
    ~Big() { mpz_clear(z_); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    void Multiply(const Big& other) { mpz_mul(z_, z_, other.z_); }
    friend bool operator<(const Big& l, const Big& r) { return mpz_cmp(l.z_, r.z_) < 0; }

  private:
    mpz_t z_;
};

// a * a < b * c with every operand up to 2^70 or so.
bool SquareBelowProduct(Int128 a, Int128 b, Int128 c) {
    Big left(a), right(b);
    const Big factor(c);
    left.Multiply(Big(a));
    right.Multiply(factor);
    return left < right;
}

}  // namespace

bool ThinLineCovers(LinePoint a, LinePoint b, std::int64_t x, std::int64_t y) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t m = xMajor ? std::llabs(dy) : std::llabs(dx);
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
    // Exact minor offset k * m / n, rounded to nearest with a tie staying behind.
    const Int128 product = Int128{k} * m;
    const auto whole = static_cast<std::int64_t>(product / n);
    const auto rest = static_cast<std::int64_t>(product % n);
    const std::int64_t rounded = whole + (2 * rest > n ? 1 : 0);
    const std::int64_t expected = minorStep >= 0 ? rounded : -rounded;
    return minorOffset == expected;
}

bool WideLineCovers(LinePoint a, LinePoint b, std::int64_t width, std::int64_t x, std::int64_t y) {
    // Doubled coordinates keep the half-pixel shift of an even width in integers.
    const Int128 shift = width % 2 == 0 ? 1 : 0;
    const Int128 ax = 2 * Int128{a.x} - shift, ay = 2 * Int128{a.y} - shift;
    const Int128 bx = 2 * Int128{b.x} - shift, by = 2 * Int128{b.y} - shift;
    const Int128 px = 2 * Int128{x}, py = 2 * Int128{y};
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
    return SquareBelowProduct(Abs(cross), ww, dd);
}

}  // namespace fuzzref
