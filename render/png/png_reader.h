// Reading a PNG file back: its text chunks (the settings a picture was made with) and its
// pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"
#include "render/png/png_writer.h"

namespace render {

// The tEXt, zTXt and iTXt chunks ahead of the image data, in file order. Raises EPngError
// with libpng's message when the data is not a PNG or is damaged before the image data.
std::vector<PngText> ReadPngTexts(const std::uint8_t* data, std::size_t size);

// The whole picture as 32-bit pixels: grey, palette and 16-bit pictures are brought to 8-bit
// RGB and any alpha channel is dropped. Raises EPngError when the data is not a complete,
// valid PNG.
gfx::Bitmap DecodePng(const std::uint8_t* data, std::size_t size);

}  // namespace render
