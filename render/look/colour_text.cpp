/*
 * Writes a colour as "#" and six hexadecimal digits, red first, and reads such a text back. The
 * reader takes both letter cases, so it accepts whatever the writer gives.
 */
#include "render/look/colour_text.h"

#include <cstdint>

#include "rtl/conversions.h"

namespace render {

std::string ColourText(gfx::Colour colour, HexLetters letters) {
    const std::string_view digits =
        letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t channel :
         {gfx::RedOf(colour), gfx::GreenOf(colour), gfx::BlueOf(colour)}) {
        text += digits[channel >> 4];
        text += digits[channel & 0xF];
    }
    return text;
}

std::optional<gfx::Colour> ParseColourText(std::string_view text) noexcept {
    // Fixing the length at 7 keeps the indices below, 1 to 6, inside the text.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = rtl::HexDigitValue(text[1 + 2 * i]);
        const int low = rtl::HexDigitValue(text[2 + 2 * i]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // At most 15 * 16 + 15 = 255, so the cast loses nothing; "80" gives 128.
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return gfx::RGB(channels[0], channels[1], channels[2]);
}

}  // namespace render
