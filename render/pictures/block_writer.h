// The buffering of the writers that stream a file while the render runs (points, meshes, SVG):
// bytes gathered into blocks of about 1 MiB, few enough sink calls to vanish beside the render
// and little memory however long the file.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "files/byte_sink.h"

namespace render {

// Hands `size` bytes to the sink in one call; throws EWriteError "Stream write error" when it
// refuses them. Nothing is handed on for no bytes.
void PutBytes(const ByteSink& sink, const void* data, std::size_t size);

class BlockWriter {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // `pieceCapacity`: the most bytes written at once into Room.
    BlockWriter(ByteSink sink, std::size_t pieceCapacity);

    // Room for pieceCapacity bytes; Advance to the end of what was written there. A block is
    // handed on as soon as it is full.
    char* Room() noexcept { return buffer_.data() + used_; }
    void Advance(const char* end);
    // Any number of bytes, filling each block to exactly kBlockBytes.
    void Append(const void* data, std::size_t size);
    void Append(std::string_view text) { Append(text.data(), text.size()); }
    // Hands on what is gathered. Each hand-on throws EWriteError "Stream write error" when the
    // sink refuses the block.
    void Flush();

  private:
    ByteSink sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

}  // namespace render
