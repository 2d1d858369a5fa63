#include "render/png/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace render {

namespace {

// What the libpng callbacks share with the reader. libpng reports errors by longjmp, so only
// plain data lives here and in the functions that call setjmp.
struct ReadState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    char message[200] = {};
};

void OnRead(png_structp png, png_bytep out, std::size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->size - state->position) {
        png_error(png, "Read Error: the data ends too soon");
    }
    std::memcpy(out, state->data + state->position, length);
    state->position += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Far above any text Quivvel records and any row libpng's size limits allow; a chunk's length
// field could otherwise have libpng ask for gigabytes before a byte of the chunk is read.
constexpr png_alloc_size_t kMostAllocationBytes = png_alloc_size_t{64} << 20;

png_voidp Allocate(png_structp, png_alloc_size_t size) {
    return size > kMostAllocationBytes ? nullptr : std::malloc(size);
}

void Release(png_structp, png_voidp block) {
    std::free(block);
}

// Owns libpng's read structures.
class PngReadHandle {
  public:
    explicit PngReadHandle(ReadState& state) {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning, nullptr,
                                        Allocate, Release);
        info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw EPngError("Insufficient memory");
        }
        png_set_read_fn(png_, &state, OnRead);
    }
    PngReadHandle(const PngReadHandle&) = delete;
    PngReadHandle& operator=(const PngReadHandle&) = delete;
    ~PngReadHandle() { png_destroy_read_struct(&png_, &info_, nullptr); }

    png_structp Png() const noexcept { return png_; }
    png_infop Info() const noexcept { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// Reads everything up to the image data and asks for 8-bit RGB rows.
bool ReadHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

[[noreturn]] void Fail(const ReadState& state) {
    throw EPngError(state.message);
}

struct PngSize {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

// The image's size once everything up to its data is read; EPngError when that fails.
PngSize ReadHeaderOrFail(const PngReadHandle& handle, const ReadState& state) {
    PngSize size;
    if (!ReadHeader(handle.Png(), handle.Info(), size.width, size.height)) {
        Fail(state);
    }
    return size;
}

void UnpackRows(const std::vector<png_byte>& rgb, gfx::Bitmap& image) {
    const auto width = static_cast<std::size_t>(image.Width());
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const png_byte* in = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        std::uint32_t* out = image.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            out[x] = (std::uint32_t{in[3 * x]} << 16) | (std::uint32_t{in[3 * x + 1]} << 8) |
                     in[3 * x + 2];
        }
    }
}

}  // namespace

std::vector<PngText> ReadPngTexts(const std::uint8_t* data, std::size_t size) {
    ReadState state{data, size};
    PngReadHandle handle(state);
    ReadHeaderOrFail(handle, state);
    png_textp chunks = nullptr;
    const int count = png_get_text(handle.Png(), handle.Info(), &chunks, nullptr);
    std::vector<PngText> texts;
    for (int i = 0; i < count; ++i) {
        texts.push_back({chunks[i].key, std::string(chunks[i].text, chunks[i].text_length)});
    }
    return texts;
}

gfx::Bitmap DecodePng(const std::uint8_t* data, std::size_t size) {
    ReadState state{data, size};
    PngReadHandle handle(state);
    const auto [width, height] = ReadHeaderOrFail(handle, state);
    // libpng's own limits keep both sides far below 2^31.
    gfx::Bitmap image(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    }
    if (!ReadRows(handle.Png(), rows.data())) {
        Fail(state);
    }
    UnpackRows(rgb, image);
    return image;
}

}  // namespace render
