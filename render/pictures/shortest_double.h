// Doubles as text for the exported trajectory: the fewest digits that read back to the same
// value, so that a point written out and read in again is the point the render stored.
#pragma once

#include <cstddef>
#include <string>

namespace render {

// Room for any double's shortest text ("-2.2250738585072014e-308" is 24 characters).
inline constexpr std::size_t kShortestTextCapacity = 32;

// The shortest decimal text that reads back to the same bits, with "." as the decimal point
// whatever the locale: "0.1", "-12.5", "1e+300", "-0", "inf", "nan". Writes it at `out`, which
// has room for kShortestTextCapacity characters, and returns the end.
char* WriteShortest(char* out, double value) noexcept;

std::string ShortestText(double value);

}  // namespace render
