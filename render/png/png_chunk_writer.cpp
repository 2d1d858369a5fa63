/*
 * Frames an already compressed zlib stream as a PNG through two buffers. Compressed bytes gather
 * in imageData_ until a whole IDAT chunk can be framed, and every framed byte then passes through
 * Put into block_, which FlushBlock hands to the sink. WriteHead comes first, then WriteImageData
 * as often as needed, then WriteEnd, which pushes out what both buffers still hold. CheckPngTexts
 * uses no writer state, so it can reject texts before anything is written.
 */
#include "render/png/png_chunk_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"

namespace render {

namespace {

// Every block but the last has this size.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;
// IDAT chunks are cut at this size; their length must be known before their data, so the
// compressed bytes wait in a buffer of this size.
constexpr std::size_t kImageDataChunkSize = std::size_t{1} << 16;

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Shifts rather than a memory copy keep the result independent of the host's byte order: 13
// becomes 00 00 00 0D.
void PutBigEndian32(std::uint8_t* out, std::uint32_t value) noexcept {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

bool ValidKeyword(std::string_view key) {
    if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ' ||
        key.find("  ") != std::string_view::npos) {
        return false;
    }
    return std::all_of(key.begin(), key.end(), [](char c) {
        // Where char is signed, a byte such as 0xE9 would compare as negative and be rejected
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 32 && byte <= 126) || byte >= 161;
    });
}

}  // namespace

void CheckPngTexts(const std::vector<PngText>& texts) {
    for (const PngText& text : texts) {
        if (!ValidKeyword(text.key)) {
            throw EPngError("tEXt: invalid keyword '" + text.key + "'");
        }
        if (text.text.find('\0') != std::string::npos) {
            throw EPngError("tEXt: the text of '" + text.key + "' holds a NUL byte");
        }
    }
}

// Only a reference to the sink is kept, so the sink must outlive the writer.
PngChunkWriter::PngChunkWriter(const ByteSink& sink) : sink_(sink) {
    block_.reserve(kBlockSize);
    imageData_.reserve(kImageDataChunkSize);
}

void PngChunkWriter::WriteHead(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                               bool alpha, const std::vector<PngText>& texts) {
    Put(kSignature.data(), kSignature.size());
    std::array<std::uint8_t, 13> header{};
    PutBigEndian32(header.data(), width);
    PutBigEndian32(header.data() + 4, height);
    header[8] = bitDepth;
    header[9] = alpha ? kColourTypeRgba : kColourTypeRgb;
    // Compression, filter method and interlace stay 0: deflate, the five filters, none.
    WriteChunk("IHDR", header.data(), header.size());
    std::vector<std::uint8_t> text;
    for (const PngText& t : texts) {
        text.assign(t.key.begin(), t.key.end());
        // The NUL ends the keyword, which is why neither part may hold one: "Title" with "Ab"
        // gives 5 + 1 + 2 = 8 bytes.
        text.push_back(0);
        text.insert(text.end(), t.text.begin(), t.text.end());
        WriteChunk("tEXt", text.data(), text.size());
    }
}

void PngChunkWriter::WriteImageData(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // Never 0, since a full buffer is emptied at once. With 65000 bytes waiting and 1000
        // arriving, 536 complete a chunk and 464 start the next.
        const std::size_t taken = std::min(size, kImageDataChunkSize - imageData_.size());
        imageData_.insert(imageData_.end(), data, data + taken);
        data += taken;
        size -= taken;
        if (imageData_.size() == kImageDataChunkSize) {
            WriteChunk("IDAT", imageData_.data(), imageData_.size());
            imageData_.clear();
        }
    }
}

void PngChunkWriter::WriteEnd() {
    // Empty when the stream's length is a multiple of 65536; no empty IDAT is written then.
    if (!imageData_.empty()) {
        WriteChunk("IDAT", imageData_.data(), imageData_.size());
        imageData_.clear();
    }
    WriteChunk("IEND", nullptr, 0);
    FlushBlock();
}

void PngChunkWriter::WriteChunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    const auto* typeBytes = reinterpret_cast<const std::uint8_t*>(type);
    std::array<std::uint8_t, 8> lengthAndType{};
    PutBigEndian32(lengthAndType.data(), static_cast<std::uint32_t>(size));
    std::copy(typeBytes, typeBytes + 4, lengthAndType.begin() + 4);
    Put(lengthAndType.data(), lengthAndType.size());
    // The CRC covers the type and the data, but not the length.
    uLong crc = crc32(crc32(0, nullptr, 0), typeBytes, 4);
    // For a null buffer crc32_z returns its start value, which would lose the type's CRC in IEND.
    if (size > 0) {
        Put(data, size);
        crc = crc32_z(crc, data, size);
    }
    std::array<std::uint8_t, 4> crcBytes{};
    PutBigEndian32(crcBytes.data(), static_cast<std::uint32_t>(crc));
    Put(crcBytes.data(), crcBytes.size());
}

void PngChunkWriter::Put(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t taken = std::min(size, kBlockSize - block_.size());
        block_.insert(block_.end(), bytes, bytes + taken);
        bytes += taken;
        size -= taken;
        if (block_.size() == kBlockSize) {
            FlushBlock();
        }
    }
}

void PngChunkWriter::FlushBlock() {
    if (block_.empty()) {
        return;
    }
    const bool stored = sink_(block_.data(), block_.size());
    // Cleared before the throw, so a refused block is not offered again.
    block_.clear();
    if (!stored) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

}  // namespace render
