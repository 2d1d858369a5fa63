// Reading the settings back from a picture file, for --from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/png/png_writer.h"

namespace run {

// The largest picture file read: far above the settings of any picture, and small enough to
// read in a moment, so that a device or a huge file never holds a run up.
inline constexpr std::uint64_t kMostPictureFileBytes = std::uint64_t{64} << 20;

// The recorded texts of the picture file of that name: a PNG's text chunks, or an SVG's
// metadata. Raises EFOpenError "Cannot open file <name>" when it cannot be read, or saying why
// when it is not a regular file (a pipe, a device, a folder) or is larger than
// kMostPictureFileBytes; EPngError when it is not a PNG, ESvgError when it is an SVG
// quivvel-render did not write.
std::vector<render::PngText> ReadPictureFile(const std::string& name);

}  // namespace run
