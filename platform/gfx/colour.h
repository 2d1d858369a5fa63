// Colour values as the program passes them around: 24-bit RGB with red in the low byte
// (0x00BBGGRR), white 0xFFFFFF, black 0.
#pragma once

#include <cstdint>

namespace gfx {

using Colour = std::uint32_t;

inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kBlack = 0x000000;

constexpr std::uint8_t RedOf(Colour c) noexcept { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(Colour c) noexcept {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c) noexcept {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}
constexpr Colour RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Colour{r} | (Colour{g} << 8) | (Colour{b} << 16);
}

// Colour value <-> stored pixel word (0x00RRGGBB).
constexpr std::uint32_t PixelOf(Colour c) noexcept {
    return (std::uint32_t{RedOf(c)} << 16) | (std::uint32_t{GreenOf(c)} << 8) | BlueOf(c);
}
constexpr Colour ColourOf(std::uint32_t pixel) noexcept {
    return RGB(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel));
}

}  // namespace gfx
