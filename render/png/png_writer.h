// Writing an image as a PNG file with text chunks that say how it was made, 8 or 16 bits per
// sample. Like the bitmap writer, every byte goes through a sink. Large pictures are
// compressed on every core (render/png/png_band_deflate.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/byte_sink.h"
#include "gfx/bitmap.h"
#include "render/look/deep_image.h"
#include "render/pictures/png_text.h"
#include "rtl/exceptions.h"

namespace render {

// A picture or text a PNG cannot hold, a failure of the compressor, or, when reading,
// libpng's own message about the data.
class EPngError : public rtl::Exception {
  public:
    using rtl::Exception::Exception;
    std::string_view ClassName() const noexcept override { return "EPngError"; }
};

// Asked on the calling thread whether to go on; false stops the writing. Large pictures take
// seconds to compress, and the sink may see nothing for much of that time. It is asked before
// each row the calling thread compresses itself (a picture of one band of about 2 MiB, or a
// single thread), and every few milliseconds while other threads compress.
using KeepGoing = std::function<bool()>;

// Writes `image` as an 8-bit RGB PNG with the texts as tEXt chunks, in the given order,
// ahead of the image data. Nothing depends on the time, the machine or `threadCount`, so the
// same image and texts always give the same bytes. Output is gathered into large blocks before
// it reaches the sink, and only a few compressed bands are held at once. A block the sink
// refuses, or a stop asked by `keepGoing`, raises EWriteError "Stream write error"; an image a
// PNG cannot store (empty, a side over 1000000 pixels, an invalid keyword) raises EPngError.
// The sink and `keepGoing` are only called on the calling thread; an exception from either
// passes on once the other threads have stopped. `threadCount` 0 counts as 1.
void WritePng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing = {},
              unsigned threadCount = std::thread::hardware_concurrency());

// The same as an 8-bit RGBA PNG, each word's top byte its alpha (0xAARRGGBB): a picture
// without a background.
void WriteRgbaPng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
                  const KeepGoing& keepGoing = {},
                  unsigned threadCount = std::thread::hardware_concurrency());

// The same with 16 bits per sample, each stored big-endian as PNG wants: RGB, or RGBA for an
// image of 4 channels. The samples must fill the image's width and height, or EPngError is
// raised.
void WritePng(const DeepImage& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing = {},
              unsigned threadCount = std::thread::hardware_concurrency());

// The whole file in memory.
std::vector<std::uint8_t> EncodePng(const gfx::Bitmap& image, const std::vector<PngText>& texts,
                                    unsigned threadCount = std::thread::hardware_concurrency());
std::vector<std::uint8_t> EncodeRgbaPng(const gfx::Bitmap& image, const std::vector<PngText>& texts,
                                        unsigned threadCount = std::thread::hardware_concurrency());
std::vector<std::uint8_t> EncodePng(const DeepImage& image, const std::vector<PngText>& texts,
                                    unsigned threadCount = std::thread::hardware_concurrency());

}  // namespace render
