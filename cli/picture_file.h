// Reading the settings back from a picture file, for --from.
#pragma once

#include <string>
#include <vector>

#include "render/png_writer.h"

namespace cli {

// The text chunks of the PNG file of that name. Raises EFOpenError "Cannot open file <name>"
// when it cannot be read, EPngError when it is not a PNG.
std::vector<render::PngText> ReadPictureFile(const std::string& name);

}  // namespace cli
