// Writing an image as a PNG file through libpng, with text chunks that say how it was made.
// Like the bitmap writer, every byte goes through a sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/bitmap.h"
#include "render/byte_sink.h"
#include "rtl/exceptions.h"

namespace render {

// A failure inside libpng, with libpng's own message.
class EPngError : public rtl::Exception {
  public:
    using rtl::Exception::Exception;
    std::string_view ClassName() const noexcept override { return "EPngError"; }
};

// One tEXt chunk: a keyword (1 to 79 printable Latin-1 characters, no leading, trailing or
// double spaces) and its text.
struct PngText {
    std::string key;
    std::string text;
    friend bool operator==(const PngText&, const PngText&) = default;
};

// Asked before each row is compressed; false stops the writing. Large pictures take seconds to
// compress, and the sink may see nothing for much of that time.
using KeepGoing = std::function<bool()>;

// Writes `image` as an 8-bit RGB PNG with the texts as tEXt chunks, in the given order,
// ahead of the image data. Nothing depends on the time or the machine, so the same image and
// texts always give the same bytes. Output is gathered into large blocks before it reaches
// the sink. A block the sink refuses, or a stop asked by `keepGoing`, raises EWriteError
// "Stream write error"; an image libpng cannot store (empty, or an invalid keyword) raises
// EPngError. Neither the sink nor `keepGoing` may throw: they are called from inside libpng.
void WritePng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing = {});

// The whole file in memory.
std::vector<std::uint8_t> EncodePng(const gfx::Bitmap& image, const std::vector<PngText>& texts);

}  // namespace render
