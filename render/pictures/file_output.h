// Writing a file so that a failure never costs the user an earlier file of the same name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "render/pictures/byte_sink.h"

namespace render {

// Writes the blocks that `writeBlocks` hands to its sink into `targetName`, each block in
// full. A regular file (new, or an existing one, which keeps its permission bits and, where
// the process may give them, its owner and group) is written into a temporary file beside it
// and moved over it only when complete, so on failure the folder is as it was. Two existing
// files are written in place instead, as a plain create writes them: one that other hard
// links also name, and a writable one in a folder where no file can be created. A symbolic
// link is followed to the file it names. An existing target that is neither a regular file
// nor a folder (a device, a pipe) is written directly.
//
// Throws EFCreateError "Cannot create file <targetName>" when the file cannot be created
// (missing folder, no right to write, a read-only file, a folder, a name too long) or put in
// place, and EWriteError "Stream write error" when a block is stored short or the data
// cannot be flushed and closed. Exceptions from `writeBlocks` pass through.
void WriteFileSafely(const std::string& targetName,
                     const std::function<void(ByteSink&)>& writeBlocks);

// Stores `size` bytes at `offset` of the file being written, over bytes the sink has already
// taken; false when they cannot be stored there: past the bytes written so far, or a target
// that cannot seek (a pipe, a terminal).
using PatchAt = std::function<bool(std::uint64_t offset, const void* data, std::size_t size)>;

// WriteFileSafely for formats whose header holds counts known only once the data is written
// (an .npy array's shape, a PLY file's element counts): `writeBlocks` may also rewrite bytes
// already written through `patch`, typically the header at offset 0 with one of the same
// length. A patch that cannot be stored is a write failure, EWriteError, like a refused block.
void WriteFileSafelyPatched(const std::string& targetName,
                            const std::function<void(ByteSink&, const PatchAt&)>& writeBlocks);

}  // namespace render
