// Which pixels a line covers, decided pixel by pixel from the drawing rules with exact
// integers, for any end points in the 32-bit range. Slow, but it needs no clipping at all,
// which is what the fuzz target checks the canvas's clipping against.
#pragma once

#include <cstdint>

namespace fuzzref {

struct LinePoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// One pixel wide from a to b: pixel k (0 <= k < n, n the longer axis' length) steps k along
// that axis and rounds the other coordinate to the nearest pixel, ties towards a; b is
// left out, and a line from a point to itself sets nothing.
bool ThinLineCovers(LinePoint a, LinePoint b, std::int64_t x, std::int64_t y);

// `width` (2 or more) pixels across with round ends: the pixel centres closer than width / 2
// to the segment, which for an even width is moved half a pixel up and left so that it runs
// along pixel corners.
bool WideLineCovers(LinePoint a, LinePoint b, std::int64_t width, std::int64_t x, std::int64_t y);

}  // namespace fuzzref
