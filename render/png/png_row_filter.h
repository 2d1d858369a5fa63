// The filter of each PNG row: chosen by the usual least sum of absolute differences, among
// no filter, Sub and Up, with the unfiltered row's sum counted at a quarter.
//
// These pictures are mostly flat background with a thin figure. Deflate finds the repeats of an
// unfiltered row by itself, while a filter turns each isolated dot into several distinct bytes
// and a row filtered unlike the one above no longer matches it; the difference filters win
// where a figure runs on from row to row (thick lines), by far. Against the plain choice among
// all five filters (libpng's), this made files of sparse dots a fifth smaller and of 16-bit
// density half the size, and none larger by more than 2 %; Average and Paeth never paid for
// their passes over the row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace render {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2 };

// The filter for `row` given the row above it (`previous`, all zeros above the first row);
// both hold `size` bytes, and pixels are `bytesPerPixel` bytes apart.
PngFilter ChoosePngFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t size,
                          std::size_t bytesPerPixel) noexcept;

// The row as stored: the filter type byte, then the `size` filtered bytes.
void FilterPngRow(PngFilter filter, const std::uint8_t* row, const std::uint8_t* previous,
                  std::size_t size, std::size_t bytesPerPixel, std::uint8_t* out) noexcept;

}  // namespace render
