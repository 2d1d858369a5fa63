// Pixel k (0 <= k < n, n = |d major|) of a line from A to B lies at
//   major_k = A_major + sign(d_major) * k
//   minor_k = A_minor + sign(d_minor) * floor((2 k |d_minor| + n - 1) / (2 n)),
// so the minor coordinate rounds to the nearest pixel, ties towards A, and B is left out.
// A clipped line starts at its first visible k with the error term of that k, which keeps the
// pixels inside the image identical to those of the whole line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/exact_int.h"
#include "gfx/lines.h"

namespace gfx::detail {

namespace {

// The line in major/minor terms, with the image's extent and word stride along each axis.
struct Run {
    std::int64_t major = 0, minor = 0;  // A
    std::int64_t n = 0, m = 0;          // |d major|, |d minor|
    std::int64_t majorSign = 0, minorSign = 0;
    std::int64_t majorLimit = 0, minorLimit = 0;
    std::int64_t majorStep = 0, minorStep = 0;
    bool xMajor = true;
};

Run MakeRun(const Bitmap& target, Point a, Point b) noexcept {
    const std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    const std::int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const std::int64_t w = target.Width(), h = target.Height();
    if (std::abs(dx) >= std::abs(dy)) {
        return {a.x, a.y, std::abs(dx), std::abs(dy), sx, sy, w, h, sx, sy * w, true};
    }
    return {a.y, a.x, std::abs(dy), std::abs(dx), sy, sx, h, w, sy * w, sx, false};
}

// Sets `count` pixels from word `index`; `error` is the remainder of pixel k's minor
// numerator, less 2n, so it is negative until the minor coordinate has to step.
void Walk(PixelWord* data, std::int64_t index, std::int64_t count, std::int64_t error,
          const Run& run, PixelWord pixel) noexcept {
    const std::int64_t twoM = 2 * run.m, twoN = 2 * run.n;
    for (; count > 0; --count) {
        data[index] = pixel;
        index += run.majorStep;
        error += twoM;
        if (error >= 0) {
            error -= twoN;
            index += run.minorStep;
        }
    }
}

// Narrows [kLo, kHi] to the k whose coordinate A + sign * j_k lies in [0, limit), where j_k is
// k itself (major axis) or the rounded minor offset, nondecreasing in k.
void ClipMajor(const Run& r, std::int64_t& kLo, std::int64_t& kHi) noexcept {
    const std::int64_t first = r.majorSign > 0 ? -r.major : r.major - (r.majorLimit - 1);
    const std::int64_t last = r.majorSign > 0 ? r.majorLimit - 1 - r.major : r.major;
    kLo = std::max(kLo, first);
    kHi = std::min(kHi, last);
}

void ClipMinor(const Run& r, std::int64_t& kLo, std::int64_t& kHi) noexcept {
    if (r.m == 0) {
        if (r.minor < 0 || r.minor >= r.minorLimit) {
            kHi = kLo - 1;
        }
        return;
    }
    const std::int64_t jLo = r.minorSign > 0 ? -r.minor : r.minor - (r.minorLimit - 1);
    const std::int64_t jHi = r.minorSign > 0 ? r.minorLimit - 1 - r.minor : r.minor;
    if (jHi < 0) {
        kHi = kLo - 1;
        return;
    }
    const Int128 n = r.n, twoM = 2 * Int128{r.m};
    // j_k >= jLo  <=>  2km >= 2n jLo - n + 1;  j_k <= jHi  <=>  2km <= 2n (jHi + 1) - n.
    // The quotients can pass 2^63 in a tall enough image: compare before narrowing.
    if (jLo > 0) {
        kLo = static_cast<std::int64_t>(
            std::min<Int128>(std::max<Int128>(kLo, CeilDiv(2 * n * jLo - n + 1, twoM)), n));
    }
    kHi = static_cast<std::int64_t>(std::min<Int128>(kHi, FloorDiv(2 * n * (jHi + 1) - n, twoM)));
}

void DrawClipped(Bitmap& target, const Run& r, PixelWord pixel) noexcept {
    std::int64_t kLo = 0, kHi = r.n - 1;
    ClipMajor(r, kLo, kHi);
    ClipMinor(r, kLo, kHi);
    if (kLo > kHi) {
        return;
    }
    const Int128 twoN = 2 * Int128{r.n};
    const Int128 numerator = 2 * Int128{kLo} * r.m + r.n - 1;
    const auto j = static_cast<std::int64_t>(numerator / twoN);
    const auto error = static_cast<std::int64_t>(numerator % twoN - twoN);
    const std::int64_t major = r.major + r.majorSign * kLo, minor = r.minor + r.minorSign * j;
    const std::int64_t width = r.xMajor ? r.majorLimit : r.minorLimit;
    const std::int64_t index = r.xMajor ? minor * width + major : major * width + minor;
    Walk(target.Data(), index, kHi - kLo + 1, error, r, pixel);
}

}  // namespace

void DrawThinLine(Bitmap& target, Point a, Point b, PixelWord pixel) noexcept {
    if (a == b || target.Empty()) {
        return;
    }
    const Run run = MakeRun(target, a, b);
    if (target.Contains(a.x, a.y) && target.Contains(b.x, b.y)) {
        // Inside, so every pixel is: k = 0, remainder n - 1, plain 64-bit arithmetic.
        const std::int64_t index = std::int64_t{a.y} * target.Width() + a.x;
        Walk(target.Data(), index, run.n, -run.n - 1, run, pixel);
        return;
    }
    DrawClipped(target, run, pixel);
}

}  // namespace gfx::detail
