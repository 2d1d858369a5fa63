/*
 * Turns 8-bit bitmaps and 16-bit deep images into PNG files. Each writer describes its picture as
 * a PngRows (a row count, a row size and a callback that packs one row on demand) and hands it to
 * WriteRgb, which checks the size and texts, writes the head, deflates the rows and writes the
 * end, in that order. The packed picture is therefore not built up as a whole here. The Encode
 * functions run the same writers with a sink that appends to a vector.
 */
#include "render/png/png_writer.h"

#include <string>

#include "render/png/png_band_deflate.h"
#include "render/png/png_chunk_writer.h"

namespace render {

namespace {

// PNG readers (libpng among them) refuse wider or taller pictures unless told otherwise.
constexpr std::int64_t kMaxSide = 1'000'000;

// Both sides must lie between 1 and 1000000: 1000000 passes, 1000001 throws. WriteRgb relies on
// this before it casts the sides to unsigned, where -1 would turn into 4294967295.
void CheckSize(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        throw EPngError("Image width or height is zero in IHDR");
    }
    if (width > kMaxSide || height > kMaxSide) {
        throw EPngError("Image width or height exceeds " + std::to_string(kMaxSide) + " in IHDR");
    }
}

void WriteRgb(std::int32_t width, std::int32_t height, std::uint8_t bitDepth, bool alpha,
              const PngRows& rows, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing, unsigned threadCount) {
    // Both checks come before anything is written, so a picture refused here leaves the sink
    // untouched.
    CheckSize(width, height);
    CheckPngTexts(texts);
    PngChunkWriter writer(sink);
    writer.WriteHead(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                     bitDepth, alpha, texts);
    // The compressed bytes go through the writer that wrote the head, so they follow it in the
    // sink. The lambda holds that writer by reference and must not outlive this call.
    const CompressedBytes imageData = [&writer](const std::uint8_t* data, std::size_t size) {
        writer.WriteImageData(data, size);
    };
    // A false result is raised as a stream write error. WriteEnd is then not reached, so whatever
    // the sink already holds is an unfinished file.
    if (!DeflatePngRows(rows, threadCount, keepGoing, imageData)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
    writer.WriteEnd();
}

// 0x00RRGGBB words to red, green, blue bytes.
void PackRow(const std::uint32_t* pixels, std::int32_t width, std::uint8_t* out) noexcept {
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        // The cast keeps the low eight bits, so the shift alone picks the byte: 0x00112233 gives
        // 0x11, 0x22, 0x33.
        out[3 * x] = static_cast<std::uint8_t>(p >> 16);
        out[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(p);
    }
}

// 0xAARRGGBB words to red, green, blue, alpha bytes.
void PackAlphaRow(const std::uint32_t* pixels, std::int32_t width, std::uint8_t* out) noexcept {
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        // Alpha is the top byte of the word but comes last in the file: 0x80112233 becomes 0x11,
        // 0x22, 0x33, 0x80.
        out[4 * x] = static_cast<std::uint8_t>(p >> 16);
        out[4 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        out[4 * x + 2] = static_cast<std::uint8_t>(p);
        out[4 * x + 3] = static_cast<std::uint8_t>(p >> 24);
    }
}

// Splits by shifting, so the high byte comes first whatever the machine's own byte order: 0x1234
// gives 0x12, 0x34. The count is in samples, not pixels, and out needs twice as many bytes.
void PackDeepRow(const std::uint16_t* samples, std::size_t count, std::uint8_t* out) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
    }
}

// The sink given to write accepts every block. If write throws, the partly filled vector is
// dropped and the caller gets only the exception.
std::vector<std::uint8_t> Collect(const std::function<void(const ByteSink& sink)>& write) {
    std::vector<std::uint8_t> file;
    write([&file](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        file.insert(file.end(), bytes, bytes + size);
        return true;
    });
    return file;
}

}  // namespace

void WritePng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing, unsigned threadCount) {
    const std::int32_t width = image.Width();
    PngRows rows;
    rows.count = image.Height();
    rows.bytes = static_cast<std::size_t>(width) * 3;
    // PNG's row filters compare a byte with the one this many places back, the same sample of the
    // pixel to the left. It must match what the pack callback writes: 3 here, 4 with alpha, 6 or 8
    // at 16 bits.
    rows.bytesPerPixel = 3;
    // The callback refers to the image, which must stay alive and unchanged until WriteRgb
    // returns.
    rows.pack = [&image, width](std::int32_t y, std::uint8_t* out) {
        PackRow(image.Row(y), width, out);
    };
    // An empty bitmap is passed on with width 0, so CheckSize refuses it.
    WriteRgb(image.Empty() ? 0 : width, rows.count, 8, false, rows, texts, sink, keepGoing,
             threadCount);
}

void WriteRgbaPng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
                  const KeepGoing& keepGoing, unsigned threadCount) {
    const std::int32_t width = image.Width();
    PngRows rows;
    rows.count = image.Height();
    rows.bytes = static_cast<std::size_t>(width) * 4;
    rows.bytesPerPixel = 4;
    rows.pack = [&image, width](std::int32_t y, std::uint8_t* out) {
        PackAlphaRow(image.Row(y), width, out);
    };
    WriteRgb(image.Empty() ? 0 : width, rows.count, 8, true, rows, texts, sink, keepGoing,
             threadCount);
}

void WritePng(const DeepImage& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing, unsigned threadCount) {
    // WriteRgb repeats this check, but the sample count below casts the height to size_t and needs
    // it positive already.
    CheckSize(image.width, image.height);
    if (image.channels != 3 && image.channels != 4) {
        throw EPngError("a 16-bit image has 3 or 4 channels, not " +
                        std::to_string(image.channels));
    }
    const std::size_t samplesPerRow = image.RowSamples();
    // The match must be exact: 30 samples per row and a height of 4 need 120. PackDeepRow reads
    // through a bare pointer, so a shorter vector would be read past its end.
    if (image.samples.size() != samplesPerRow * static_cast<std::size_t>(image.height)) {
        throw EPngError("the samples do not fill a " + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + " image");
    }
    PngRows rows;
    rows.count = image.height;
    rows.bytes = samplesPerRow * 2;
    rows.bytesPerPixel = 2 * static_cast<std::size_t>(image.channels);
    rows.pack = [&image, samplesPerRow](std::int32_t y, std::uint8_t* out) {
        PackDeepRow(image.Row(y), samplesPerRow, out);
    };
    WriteRgb(image.width, image.height, 16, image.channels == 4, rows, texts, sink, keepGoing,
             threadCount);
}

std::vector<std::uint8_t> EncodePng(const gfx::Bitmap& image, const std::vector<PngText>& texts,
                                    unsigned threadCount) {
    return Collect([&](const ByteSink& sink) { WritePng(image, texts, sink, {}, threadCount); });
}

std::vector<std::uint8_t> EncodeRgbaPng(const gfx::Bitmap& image, const std::vector<PngText>& texts,
                                        unsigned threadCount) {
    return Collect(
        [&](const ByteSink& sink) { WriteRgbaPng(image, texts, sink, {}, threadCount); });
}

std::vector<std::uint8_t> EncodePng(const DeepImage& image, const std::vector<PngText>& texts,
                                    unsigned threadCount) {
    return Collect([&](const ByteSink& sink) { WritePng(image, texts, sink, {}, threadCount); });
}

}  // namespace render
