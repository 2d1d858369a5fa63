#include "render/png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string_view>

namespace render {

namespace {

// libpng hands over a few bytes at a time (a chunk's length, type, data and CRC apart); the
// sink gets them in blocks of this size.
constexpr std::size_t kBlockSize = 1 << 16;

// What the libpng callbacks share with the writer. libpng reports errors by longjmp, so the
// callbacks only note what went wrong and nothing with a destructor lives across the jump.
struct WriteState {
    const ByteSink* sink = nullptr;
    std::vector<std::uint8_t>* block = nullptr;
    const KeepGoing* keepGoing = nullptr;
    bool sinkRefused = false;
    bool stopped = false;
    char message[200] = {};
};

bool FlushBlock(WriteState& state) {
    if (state.block->empty()) {
        return true;
    }
    const bool stored = (*state.sink)(state.block->data(), state.block->size());
    state.block->clear();
    return stored;
}

// Never grows the block beyond its reserved size, so nothing here can throw into libpng.
bool Append(WriteState& state, const png_byte* data, std::size_t length) {
    if (state.block->size() + length > kBlockSize && !FlushBlock(state)) {
        return false;
    }
    if (length >= kBlockSize) {
        return (*state.sink)(data, length);
    }
    state.block->insert(state.block->end(), data, data + length);
    return true;
}

void OnWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    if (!Append(*state, data, length)) {
        state->sinkRefused = true;
        png_error(png, "the sink refused a block");
    }
}

// The blocks are handed on as they fill; the last one goes out after png_write_end.
void OnFlush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    std::strncpy(state->message, message, sizeof state->message - 1);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// 0x00RRGGBB words to red, green, blue bytes.
void PackRow(const std::uint32_t* pixels, std::int32_t width, png_byte* out) noexcept {
    for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = pixels[x];
        out[3 * x] = static_cast<png_byte>(p >> 16);
        out[3 * x + 1] = static_cast<png_byte>(p >> 8);
        out[3 * x + 2] = static_cast<png_byte>(p);
    }
}

// Everything between setjmp and a possible longjmp: no object here has a destructor.
bool WriteImage(png_structp png, png_infop info, const gfx::Bitmap& image, png_text* texts,
                int textCount, png_byte* row, WriteState& state) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
                 static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0) {
        png_set_text(png, info, texts, textCount);
    }
    png_write_info(png, info);
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        if (*state.keepGoing && !(*state.keepGoing)()) {
            state.stopped = true;
            return false;
        }
        PackRow(image.Row(y), image.Width(), row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// libpng would drop a chunk with a bad keyword with no more than a warning, and a NUL would
// cut a text short; a setting must never be lost that quietly.
bool ValidKeyword(std::string_view key) {
    if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ' ||
        key.find("  ") != std::string_view::npos) {
        return false;
    }
    return std::all_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 32 && byte <= 126) || byte >= 161;
    });
}

void CheckTexts(const std::vector<PngText>& texts) {
    for (const PngText& text : texts) {
        if (!ValidKeyword(text.key)) {
            throw EPngError("tEXt: invalid keyword '" + text.key + "'");
        }
        if (text.text.find('\0') != std::string::npos) {
            throw EPngError("tEXt: the text of '" + text.key + "' holds a NUL byte");
        }
    }
}

std::vector<png_text> TextChunks(std::vector<PngText>& texts) {
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = texts[i].key.data();
        chunks[i].text = texts[i].text.data();
        chunks[i].text_length = texts[i].text.size();
    }
    return chunks;
}

}  // namespace

void WritePng(const gfx::Bitmap& image, const std::vector<PngText>& texts, const ByteSink& sink,
              const KeepGoing& keepGoing) {
    if (image.Empty()) {
        throw EPngError("Image width or height is zero in IHDR");
    }
    CheckTexts(texts);
    std::vector<std::uint8_t> block;
    block.reserve(kBlockSize);
    WriteState state{&sink, &block, &keepGoing};
    std::vector<PngText> ownTexts = texts;  // libpng wants writable strings
    std::vector<png_text> chunks = TextChunks(ownTexts);
    std::vector<png_byte> row(static_cast<std::size_t>(image.Width()) * 3);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw EPngError("Insufficient memory");
    }
    png_set_write_fn(png, &state, OnWrite, OnFlush);
    const bool written = WriteImage(png, info, image, chunks.data(),
                                    static_cast<int>(chunks.size()), row.data(), state);
    png_destroy_write_struct(&png, &info);
    if (state.sinkRefused || state.stopped || (written && !FlushBlock(state))) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
    if (!written) {
        throw EPngError(state.message);
    }
}

std::vector<std::uint8_t> EncodePng(const gfx::Bitmap& image, const std::vector<PngText>& texts) {
    std::vector<std::uint8_t> file;
    WritePng(image, texts, [&file](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        file.insert(file.end(), bytes, bytes + size);
        return true;
    });
    return file;
}

}  // namespace render
