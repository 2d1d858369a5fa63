// Which pixels a line covers, decided pixel by pixel from the drawing rules with exact
// integers. Slow, but it needs no clipping at all: the canvas's clipped rasterisers are
// checked against it by the unit tests, the fuzz target and the golden images. It shares no
// code with the canvas.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

namespace test_support {

__extension__ typedef unsigned __int128 OracleUInt128;

// End points and pixels may lie anywhere within 2^40 of the origin, which covers the
// 32-bit range and the pixels of any image.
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
// along pixel corners. A segment from a point to itself is a disc.
bool WideLineCovers(LinePoint a, LinePoint b, std::int64_t width, std::int64_t x, std::int64_t y);

// The pen's choice: widths up to 1 (a negative one too) draw the one-pixel line.
bool LineCovers(LinePoint a, LinePoint b, std::int64_t pen, std::int64_t x, std::int64_t y);

using PixelSet = std::set<std::pair<std::int64_t, std::int64_t>>;  // (x, y)

// The pixels of a width x height image that the line covers.
PixelSet LinePixels(std::int32_t width, std::int32_t height, std::int64_t pen, LinePoint a,
                    LinePoint b);

// a * a < b * c, exactly, for any operands (the products need up to 256 bits).
bool ExactSquareLess(OracleUInt128 a, OracleUInt128 b, OracleUInt128 c);

}  // namespace test_support
