// The texts of the options that have no field in the main window: colours, the image size,
// the plane and the drawing type. Each has one canonical spelling, which is what a picture
// records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/colour.h"

namespace run {

struct ImageSize {
    std::int32_t width = 640;
    std::int32_t height = 480;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// Each side of an image lies in 1 to this; PNG files allow no more.
inline constexpr std::int32_t kMaxImageSide = 1'000'000;

// True when the texts differ at most in the case of ASCII letters.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// True when the file name's last part (after any "/") ends with `extension` (".png"), letters
// in any case, and is more than the extension: ".png" alone is a hidden file without one.
bool HasExtension(std::string_view name, std::string_view extension);

// "#RRGGBB" (hex digits in either case) to the platform's colour value.
std::optional<gfx::Colour> ParseColourText(std::string_view text);
// "#RRGGBB" in capitals.
std::string ColourText(gfx::Colour colour);

// "WxH" in decimal digits, each side 1 to kMaxImageSide.
std::optional<ImageSize> ParseSizeText(std::string_view text);
std::string SizeText(ImageSize size);

// "x-y", "z-y", "x-z" to the plane group's item index 0, 1, 2; capitals allowed.
std::optional<std::int32_t> ParsePlaneText(std::string_view text);
std::string_view PlaneText(std::int32_t plane);

// "dots", "line" and "density" to 0, 1 and 2: the type group's item index for the first two;
// capitals allowed.
std::optional<std::int32_t> ParseTypeText(std::string_view text);
std::string_view TypeText(std::int32_t type);

}  // namespace run
