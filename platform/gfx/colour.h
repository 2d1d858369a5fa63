// Colours as the program passes them around, and the pixel words an image stores. They are
// different types so that neither can be taken for the other: a colour is 24-bit RGB with red
// in the low byte (0x00BBGGRR; white 0xFFFFFF, black 0), a pixel word holds the same colour
// as 0x00RRGGBB.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace gfx {

enum class Colour : std::uint32_t {};

// One stored pixel: 0x00RRGGBB, the bytes blue, green, red, 0 in memory.
using PixelWord = std::uint32_t;

inline constexpr Colour kWhite{0xFFFFFF};
inline constexpr Colour kBlack{0x000000};

// The colour value as a number, 0x00BBGGRR.
constexpr std::uint32_t BgrOf(Colour c) noexcept {
    return static_cast<std::uint32_t>(c);
}
constexpr std::uint8_t RedOf(Colour c) noexcept {
    return static_cast<std::uint8_t>(BgrOf(c) & 0xFF);
}
constexpr std::uint8_t GreenOf(Colour c) noexcept {
    return static_cast<std::uint8_t>((BgrOf(c) >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c) noexcept {
    return static_cast<std::uint8_t>((BgrOf(c) >> 16) & 0xFF);
}
constexpr Colour RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return Colour{std::uint32_t{r} | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16)};
}

constexpr PixelWord PixelOf(Colour c) noexcept {
    return (PixelWord{RedOf(c)} << 16) | (PixelWord{GreenOf(c)} << 8) | BlueOf(c);
}
constexpr Colour ColourOf(PixelWord pixel) noexcept {
    return RGB(static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel));
}

// Written as the number it is, "0xBBGGRR", for messages and test failures.
std::ostream& operator<<(std::ostream& out, Colour c);

}  // namespace gfx
