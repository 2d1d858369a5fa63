// The framing of a PNG file written without libpng's compressor: the signature, the header,
// the texts, the image data cut into IDAT chunks and the end, each chunk with its CRC. The
// bytes reach the sink in blocks of a fixed size, so a sink sees few, large writes however
// the compressed data arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/byte_sink.h"
#include "render/png/png_writer.h"

namespace render {

inline constexpr std::uint8_t kColourTypeRgb = 2;
inline constexpr std::uint8_t kColourTypeRgba = 6;

// Raises EPngError for a text libpng would have dropped or cut short: a keyword that is not 1
// to 79 printable Latin-1 characters without leading, trailing or double spaces, or a NUL in
// a text.
void CheckPngTexts(const std::vector<PngText>& texts);

class PngChunkWriter {
  public:
    // A block the sink refuses raises EWriteError "Stream write error"; nothing more goes to
    // the sink after that.
    explicit PngChunkWriter(const ByteSink& sink);

    // The signature, IHDR for an RGB picture (RGBA with `alpha`) of 8 or 16 bits per sample,
    // and one tEXt chunk per text in the given order. The texts must have passed
    // CheckPngTexts.
    void WriteHead(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, bool alpha,
                   const std::vector<PngText>& texts);
    // The next bytes of the zlib stream, in IDAT chunks of a fixed size.
    void WriteImageData(const std::uint8_t* data, std::size_t size);
    // The last IDAT chunk, IEND, and the last block.
    void WriteEnd();

  private:
    void WriteChunk(const char (&type)[5], const std::uint8_t* data, std::size_t size);
    void Put(const void* data, std::size_t size);
    void FlushBlock();

    const ByteSink& sink_;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> imageData_;
};

}  // namespace render
