// A setting recorded in a picture: one PNG tEXt chunk, or one text element of an SVG file's
// metadata.
#pragma once

#include <string>

namespace render {

// A keyword (1 to 79 printable Latin-1 characters, no leading, trailing or double spaces) and
// its text.
struct PngText {
    std::string key;
    std::string text;
    friend bool operator==(const PngText&, const PngText&) = default;
};

}  // namespace render
