// Reading the settings back from a picture file, for --from.
#pragma once

#include <string>
#include <vector>

#include "render/png_writer.h"

namespace cli {

// The recorded texts of the picture file of that name: a PNG's text chunks, or an SVG's
// metadata. Raises EFOpenError "Cannot open file <name>" when it cannot be read, EPngError
// when it is not a PNG, ESvgError when it is an SVG quivvel-render did not write.
std::vector<render::PngText> ReadPictureFile(const std::string& name);

}  // namespace cli
