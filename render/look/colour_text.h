// Colours as "#RRGGBB" texts, read and written in one place for the options, the gradients and
// the SVG writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gfx/colour.h"

namespace render {

// The case of the hexadecimal letters written: the options' texts are upper case, SVG's lower.
enum class HexLetters { Upper, Lower };

// "#" and two hexadecimal digits each for red, green and blue.
std::string ColourText(gfx::Colour colour, HexLetters letters);

// "#RRGGBB" with digits of either case; anything else (a sign, blanks, another length) is none.
std::optional<gfx::Colour> ParseColourText(std::string_view text) noexcept;

}  // namespace render
