// Writing a file so that a failure never costs the user an earlier file of the same name.
#pragma once

#include <functional>
#include <string>

#include "render/byte_sink.h"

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

}  // namespace render
