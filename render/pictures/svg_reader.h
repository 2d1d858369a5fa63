// The recorded settings of an SVG picture that quivvel-render wrote, read back for --from.
#pragma once

#include <string_view>
#include <vector>

#include "render/pictures/png_text.h"
#include "render/pictures/svg_format.h"

namespace render {

// The texts of an SVG file that SvgWriter wrote, in file order, bytes as they were given.
// Reads the XML declaration, the <svg> start tag and the <metadata> element exactly as
// SvgWriter writes them (any attribute order, spacing and quoting, XML's five named entities
// and character references); anything else there raises ESvgError naming the line and what
// was expected. What follows the metadata is not read.
std::vector<PngText> ReadSvgTexts(std::string_view svgBytes);

}  // namespace render
