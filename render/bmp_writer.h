// Writing an image as a 32-bit Windows bitmap. Every byte goes through a sink, so the same
// code fills a file or a buffer and tests can look at (or refuse) each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/bitmap.h"

namespace render {

// Takes one block of bytes; returns false when it could not store all of them.
using ByteSink = std::function<bool(const void* data, std::size_t size)>;

inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
// Images are held at 32 bits per pixel, so files are written at that depth, without a
// colour table.
inline constexpr std::uint16_t kBmpBitCount = 32;

// Bytes in one stored row: the pixels padded with zeros to a multiple of 4 bytes.
std::uint64_t BmpRowLength(std::int32_t width, std::uint16_t bitCount) noexcept;

// Hands the file header, the info header and the pixel array (bottom row first) to the sink,
// one call each. A block the sink refuses raises EWriteError "Stream write error" and ends
// the writing.
void WriteBmp(const gfx::Bitmap& image, const ByteSink& sink);

// The same bytes as WriteBmp, with the pixel array handed over in blocks of whole rows of at
// most `bandBytes` bytes (one row where a row is longer), and none for an empty image: a
// large image is written without a second copy of it in memory.
void WriteBmpInBands(const gfx::Bitmap& image, const ByteSink& sink, std::size_t bandBytes);

// The whole file in memory.
std::vector<std::uint8_t> EncodeBmp(const gfx::Bitmap& image);

}  // namespace render
