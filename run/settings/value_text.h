// The texts of the options that have no field in the main window: colours, the image size,
// the plane and the drawing type. Each has one canonical spelling, which is what a picture
// records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/colour.h"
#include "render/engine/render.h"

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

// "x-y", "z-y", "x-z"; capitals allowed. Plane::None has no text.
std::optional<render::Plane> ParsePlaneText(std::string_view text);
std::string_view PlaneText(render::Plane plane);

// "dots", "line" and "density"; capitals allowed.
std::optional<render::DrawType> ParseTypeText(std::string_view text);
std::string_view TypeText(render::DrawType type);

}  // namespace run
