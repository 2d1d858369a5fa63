#include "render/pictures/bmp_writer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "rtl/exceptions.h"

namespace render {

namespace {

// Sizes of one file, worked out before anything is written.
struct BmpLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t rowLength = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t offBits = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    std::uint32_t fileSize = 0;
    BmpDepth depth = BmpDepth::Bits32;
};

BmpLayout LayoutOf(const gfx::Bitmap& image, BmpDepth depth) {
    BmpLayout layout;
    layout.depth = depth;
    layout.width = std::max<std::int32_t>(image.Width(), 0);
    layout.height = std::max<std::int32_t>(image.Height(), 0);
    layout.rowLength = BmpRowLength(layout.width, static_cast<std::uint16_t>(depth));
    // The headers hold 32-bit sizes; an image beyond them cannot be put in this format.
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max() - layout.offBits;
    const auto height = static_cast<std::uint64_t>(layout.height);
    if (height != 0 && layout.rowLength > limit / height) {
        throw rtl::EOutOfResources("Out of system resources");
    }
    layout.sizeImage = static_cast<std::uint32_t>(layout.rowLength * height);
    layout.fileSize = layout.offBits + layout.sizeImage;
    return layout;
}

template <std::size_t N>
void PutLE16(std::array<std::uint8_t, N>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

template <std::size_t N>
void PutLE32(std::array<std::uint8_t, N>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::array<std::uint8_t, kBmpFileHeaderSize> FileHeader(const BmpLayout& layout) {
    std::array<std::uint8_t, kBmpFileHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    PutLE32(header, 2, layout.fileSize);
    // Offsets 6 and 8, the two reserved words, stay 0.
    PutLE32(header, 10, layout.offBits);
    return header;
}

std::array<std::uint8_t, kBmpInfoHeaderSize> InfoHeader(const BmpLayout& layout) {
    std::array<std::uint8_t, kBmpInfoHeaderSize> header{};
    PutLE32(header, 0, kBmpInfoHeaderSize);
    PutLE32(header, 4, static_cast<std::uint32_t>(layout.width));
    // A positive height: the bottom row is stored first.
    PutLE32(header, 8, static_cast<std::uint32_t>(layout.height));
    PutLE16(header, 12, 1);
    PutLE16(header, 14, static_cast<std::uint16_t>(layout.depth));
    // Compression 0 (plain RGB), then the image size; pixels per metre and the colour counts
    // stay 0.
    PutLE32(header, 20, layout.sizeImage);
    return header;
}

// Pixel words are 0x00RRGGBB; the file wants blue, green, red, and at 32 bits a zero byte.
// Fills `count` stored rows from stored row `first` on (row 0 is the image's bottom row) at
// `out`, padding included.
template <std::size_t BytesPerPixel>
void EncodeRowsOf(const gfx::Bitmap& image, const BmpLayout& layout, std::int32_t first,
                  std::int32_t count, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(layout.width);
    for (std::int32_t stored = first; stored < first + count; ++stored) {
        const std::int32_t y = layout.height - 1 - stored;
        const gfx::PixelWord* row = width > 0 ? image.Row(y) : nullptr;
        for (std::size_t x = 0; x < width; ++x) {
            const gfx::PixelWord p = row[x];
            std::uint8_t* at = out + BytesPerPixel * x;
            at[0] = static_cast<std::uint8_t>(p);
            at[1] = static_cast<std::uint8_t>(p >> 8);
            at[2] = static_cast<std::uint8_t>(p >> 16);
            if constexpr (BytesPerPixel == 4) {
                at[3] = 0;
            }
        }
        std::fill(out + BytesPerPixel * width, out + layout.rowLength, std::uint8_t{0});
        out += layout.rowLength;
    }
}

void EncodeRows(const gfx::Bitmap& image, const BmpLayout& layout, std::int32_t first,
                std::int32_t count, std::uint8_t* out) {
    if (layout.depth == BmpDepth::Bits24) {
        EncodeRowsOf<3>(image, layout, first, count, out);
    } else {
        EncodeRowsOf<4>(image, layout, first, count, out);
    }
}

// All layout.sizeImage bytes of the pixel array at `out`.
void EncodePixels(const gfx::Bitmap& image, const BmpLayout& layout, std::uint8_t* out) {
    EncodeRows(image, layout, 0, layout.height, out);
}

void PutBlock(const ByteSink& sink, const void* data, std::size_t size) {
    if (!sink(data, size)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

void PutHeaders(const ByteSink& sink, const BmpLayout& layout) {
    const auto fileHeader = FileHeader(layout);
    const auto infoHeader = InfoHeader(layout);
    PutBlock(sink, fileHeader.data(), fileHeader.size());
    PutBlock(sink, infoHeader.data(), infoHeader.size());
    // No colour table at 24 and 32 bits per pixel.
}

}  // namespace

std::uint64_t BmpRowLength(std::int32_t width, std::uint16_t bitCount) noexcept {
    const std::uint64_t bits =
        static_cast<std::uint64_t>(std::max<std::int32_t>(width, 0)) * std::uint64_t{bitCount};
    return (bits + 31) / 32 * 4;
}

void WriteBmp(const gfx::Bitmap& image, const ByteSink& sink) {
    const BmpLayout layout = LayoutOf(image, BmpDepth::Bits32);
    // Every byte is written by EncodePixels, so the buffer needs no clearing first.
    const auto pixels = std::make_unique_for_overwrite<std::uint8_t[]>(layout.sizeImage);
    EncodePixels(image, layout, pixels.get());
    PutHeaders(sink, layout);
    PutBlock(sink, pixels.get(), layout.sizeImage);
}

void WriteBmpInBands(const gfx::Bitmap& image, const ByteSink& sink, std::size_t bandBytes) {
    const BmpLayout layout = LayoutOf(image, BmpDepth::Bits32);
    PutHeaders(sink, layout);
    if (layout.sizeImage == 0) {
        return;
    }
    const auto rowsPerBand = static_cast<std::int32_t>(std::clamp<std::uint64_t>(
        bandBytes / layout.rowLength, 1, static_cast<std::uint64_t>(layout.height)));
    const auto band =
        std::make_unique_for_overwrite<std::uint8_t[]>(rowsPerBand * layout.rowLength);
    for (std::int32_t first = 0; first < layout.height; first += rowsPerBand) {
        const std::int32_t count = std::min(rowsPerBand, layout.height - first);
        EncodeRows(image, layout, first, count, band.get());
        PutBlock(sink, band.get(), static_cast<std::size_t>(count) * layout.rowLength);
    }
}

// Encoded in place rather than through a sink: one buffer, no copy.
std::vector<std::uint8_t> EncodeBmp(const gfx::Bitmap& image, BmpDepth depth) {
    const BmpLayout layout = LayoutOf(image, depth);
    std::vector<std::uint8_t> file(layout.fileSize);
    const auto fileHeader = FileHeader(layout);
    const auto infoHeader = InfoHeader(layout);
    const auto afterHeaders = std::copy(fileHeader.begin(), fileHeader.end(), file.begin());
    std::copy(infoHeader.begin(), infoHeader.end(), afterHeaders);
    EncodePixels(image, layout, file.data() + layout.offBits);
    return file;
}

}  // namespace render
