// Writing an image as a 32-bit Windows bitmap. Every byte goes through a sink, so the same
// code fills a file or a buffer and tests can look at (or refuse) each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/byte_sink.h"
#include "gfx/bitmap.h"

namespace render {

inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;
// Images are held at 32 bits per pixel, so files are written at that depth, without a
// colour table. The picture generator also writes 24-bit files.
inline constexpr std::uint16_t kBmpBitCount = 32;
enum class BmpDepth : std::uint16_t { Bits24 = 24, Bits32 = kBmpBitCount };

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

// The whole file in memory, at 32 or 24 bits per pixel.
std::vector<std::uint8_t> EncodeBmp(const gfx::Bitmap& image, BmpDepth depth = BmpDepth::Bits32);

}  // namespace render
