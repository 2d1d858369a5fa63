/*
 * Gathers bytes in one buffer and passes them to the sink in blocks; nothing is flushed on
 * destruction, so the caller must finish with Flush.
 */
#include "render/pictures/block_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "rtl/exceptions.h"

namespace render {

void PutBytes(const ByteSink& sink, const void* data, std::size_t size) {
    if (size != 0 && !sink(data, size)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

// A piece may start at the block's last free byte, so the extra pieceCapacity keeps it inside the
// buffer.
BlockWriter::BlockWriter(ByteSink sink, std::size_t pieceCapacity)
    : sink_(std::move(sink)), buffer_(kBlockBytes + pieceCapacity) {}

void BlockWriter::Advance(const char* end) {
    used_ = static_cast<std::size_t>(end - buffer_.data());
    // Pieces are not split, so this block can exceed kBlockBytes.
    if (used_ >= kBlockBytes) {
        Flush();
    }
}

void BlockWriter::Append(const void* data, std::size_t size) {
    const auto* from = static_cast<const char*>(data);
    while (size > 0) {
        // With used_ at 1048570 and size 10, 6 bytes fill the block and 4 start the next.
        const std::size_t n = std::min(size, kBlockBytes - used_);
        std::memcpy(buffer_.data() + used_, from, n);
        used_ += n;
        from += n;
        size -= n;
        if (used_ >= kBlockBytes) {
            Flush();
        }
    }
}

void BlockWriter::Flush() {
    PutBytes(sink_, buffer_.data(), used_);
    used_ = 0;
}

}  // namespace render
