// A wide line is the set of pixels whose centre P satisfies dist(P, segment AB) < w / 2. In
// doubled coordinates every quantity is an integer: P2 = 2P, A2 = 2A - s, B2 = 2B - s, with
// s = 1 for an even width so the line runs along pixel corners, and the test becomes
// dist(P2, A2B2) < w. That set is the union of the discs of radius w around A2 and B2 and the
// band between them, so each row of it is one interval of pixels. The interval is computed
// exactly from integer inequalities, carried from row to row without division: no pixel is
// tested one by one and nothing outside the image is visited.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gfx/exact_int.h"
#include "gfx/lines.h"

namespace gfx::detail {

namespace {

// Columns lo..hi; empty when lo > hi.
template <class Int>
struct Span {
    Int lo;
    Int hi;
};

// The columns x with a x + b > 0, row after row, b changing by `step` from one row to the
// next. The bound floor(-b / |a|) is carried with its remainder.
template <class Int>
class HalfPlane {
  public:
    HalfPlane(Int a, Int b, Int step) noexcept : a_(a), b_(b), step_(step) {
        if (a != 0) {
            g_ = a < 0 ? -a : a;
            q_ = FloorDiv(-b, g_);
            r_ = -b - q_ * g_;
            dq_ = FloorDiv(-step, g_);
            dr_ = -step - dq_ * g_;
        }
    }
    void Clip(Span<Int>& span) const noexcept {
        if (a_ > 0) {
            span.lo = std::max(span.lo, q_ + 1);
        } else if (a_ < 0) {
            span.hi = std::min(span.hi, -q_ - 1);
        } else if (b_ <= 0) {
            span.hi = span.lo - 1;
        }
    }
    void NextRow() noexcept {
        b_ += step_;
        q_ += dq_;
        r_ += dr_;
        if (r_ >= g_) {
            r_ -= g_;
            ++q_;
        }
    }

  private:
    Int a_, b_, step_;
    Int g_ = 1, q_ = 0, r_ = 0, dq_ = 0, dr_ = 0;
};

template <class Int>
struct Capsule {
    Int ax, ay, bx, by;  // end points, doubled
    Int dx, dy, dd;      // B2 - A2 and its squared length
    Int ww;              // squared width
    Int s;               // the largest s with s^2 < ww * dd
    Int columns;
};

// The band's row: 0 < t < |d|^2 (t = q.d, q = P2 - A2) and |cross(q, d)| <= s.
template <class Int>
class Band {
  public:
    Band(const Capsule<Int>& c, Int top) noexcept : planes_(Planes(c, top)), columns_(c.columns) {}
    Span<Int> Row() const noexcept {
        Span<Int> span{0, columns_ - 1};
        for (const HalfPlane<Int>& p : planes_) {
            p.Clip(span);
        }
        return span;
    }
    void NextRow() noexcept {
        for (HalfPlane<Int>& p : planes_) {
            p.NextRow();
        }
    }

  private:
    static std::array<HalfPlane<Int>, 4> Planes(const Capsule<Int>& c, Int y) noexcept {
        const Int qy = 2 * y - c.ay;
        const Int t0 = qy * c.dy - c.ax * c.dx;  // t = 2x dx + t0
        const Int k = c.ax * c.dy + qy * c.dx;   // cross = 2x dy - k
        return {{
            {2 * c.dx, t0, 2 * c.dy},            // t > 0
            {-2 * c.dx, c.dd - t0, -2 * c.dy},   // t < |d|^2
            {2 * c.dy, c.s - k + 1, -2 * c.dx},  // cross >= -s
            {-2 * c.dy, c.s + k + 1, 2 * c.dx},  // cross <= s
        }};
    }
    std::array<HalfPlane<Int>, 4> planes_;
    Int columns_;
};

// One end's disc: the columns of row y with (2x - cx)^2 <= w^2 - 1 - qy^2.
template <class Int>
Span<Int> DiscRow(const Capsule<Int>& c, Int cx, Int cy, Int y) noexcept {
    const Int qy = 2 * y - cy;
    const Int room = c.ww - 1 - qy * qy;
    if (room < 0) {
        return {c.columns, -1};
    }
    const auto h = static_cast<Int>(ISqrt(static_cast<std::uint64_t>(room)));
    // Shifts divide by 2 rounding down.
    return {std::max(Int{0}, (cx - h + 1) >> 1), std::min(c.columns - 1, (cx + h) >> 1)};
}

std::int64_t StripHalfWidth(std::int64_t w, std::int64_t dd) noexcept {
    return static_cast<std::int64_t>(ISqrt(static_cast<std::uint64_t>(w * w * dd - 1)));
}

// w^2 dd may need 131 bits: start from the long double root and settle it exactly.
Int128 StripHalfWidth(Int128 w, Int128 dd) noexcept {
    const long double root = static_cast<long double>(w) * std::sqrt(static_cast<long double>(dd));
    auto s = static_cast<Int128>(root);
    const auto ww = static_cast<UInt128>(w * w);
    while (s > 0 && !SquareLess(static_cast<UInt128>(s), ww, static_cast<UInt128>(dd))) {
        --s;
    }
    while (SquareLess(static_cast<UInt128>(s + 1), ww, static_cast<UInt128>(dd))) {
        ++s;
    }
    return s;
}

template <class Int>
Capsule<Int> MakeCapsule(Point a, Point b, std::int32_t width, std::int32_t columns) noexcept {
    const Int shift = width % 2 == 0 ? 1 : 0;
    Capsule<Int> c{};
    c.ax = 2 * Int{a.x} - shift;
    c.ay = 2 * Int{a.y} - shift;
    c.bx = 2 * Int{b.x} - shift;
    c.by = 2 * Int{b.y} - shift;
    c.dx = c.bx - c.ax;
    c.dy = c.by - c.ay;
    c.dd = c.dx * c.dx + c.dy * c.dy;
    c.ww = Int{width} * width;
    c.s = c.dd > 0 ? StripHalfWidth(Int{width}, c.dd) : 0;
    c.columns = columns;
    return c;
}

template <class Int>
void Join(Span<Int>& row, Span<Int> piece) noexcept {
    if (piece.lo <= piece.hi) {
        row = {std::min(row.lo, piece.lo), std::max(row.hi, piece.hi)};
    }
}

template <class Int>
void Fill(Bitmap& target, Point a, Point b, std::int32_t width, PixelWord pixel) noexcept {
    const Capsule<Int> c = MakeCapsule<Int>(a, b, width, target.Width());
    // A line passing left or right of the image has no row to draw.
    if (std::max(c.ax, c.bx) + width <= 0 || std::min(c.ax, c.bx) - width >= 2 * (c.columns - 1)) {
        return;
    }
    // Rows whose doubled y lies within w of the segment's doubled y range.
    const Int top = std::max(Int{0}, FloorDiv<Int>(std::min(c.ay, c.by) - width, 2) + 1);
    const Int bottom =
        std::min(Int{target.Height() - 1}, CeilDiv<Int>(std::max(c.ay, c.by) + width, 2) - 1);
    Band<Int> band(c, top);
    for (Int y = top; y <= bottom; ++y) {
        Span<Int> row{c.columns, -1};
        Join(row, DiscRow(c, c.ax, c.ay, y));
        if (c.dd > 0) {
            Join(row, DiscRow(c, c.bx, c.by, y));
            Join(row, band.Row());
            band.NextRow();
        }
        if (row.lo <= row.hi) {
            PixelWord* line = target.Row(static_cast<std::int32_t>(y));
            std::fill(line + static_cast<std::ptrdiff_t>(row.lo),
                      line + static_cast<std::ptrdiff_t>(row.hi) + 1, pixel);
        }
    }
}

// With both ends inside an image this small and a pen this narrow, every product of the
// exact evaluation fits in 64 bits (doubled coordinates < 2^16, w^2 |d|^2 < 2^56).
constexpr std::int32_t kFastSide = 1 << 14;
constexpr std::int32_t kFastWidth = 1 << 12;

}  // namespace

void DrawWideLine(Bitmap& target, Point a, Point b, std::int32_t width, PixelWord pixel) noexcept {
    if (target.Empty()) {
        return;
    }
    const bool fast = target.Contains(a.x, a.y) && target.Contains(b.x, b.y) &&
                      target.Width() <= kFastSide && target.Height() <= kFastSide &&
                      width <= kFastWidth;
    if (fast) {
        Fill<std::int64_t>(target, a, b, width, pixel);
    } else {
        Fill<Int128>(target, a, b, width, pixel);
    }
}

}  // namespace gfx::detail
