/*
 * Reads and writes the canonical texts of colours, image sizes, planes and drawing types, and
 * compares texts and file endings without regard to ASCII case. Planes and types share one scheme:
 * a name's position in its table is the number behind the enum value, found by IndexOf when
 * reading and used as an index when writing. Colours are handed on to the render library's own
 * conversion.
 */
#include "run/settings/value_text.h"

#include <array>
#include <charconv>

#include "render/look/colour_text.h"

namespace run {

namespace {

// The order carries meaning: PlaneText and TypeText index these tables by enum value, so a name
// moved or inserted changes what is read and recorded.
constexpr std::array<std::string_view, 3> kPlaneNames{"x-y", "z-y", "x-z"};
constexpr std::array<std::string_view, 5> kTypeNames{"dots", "line", "density", "map", "section"};

template <std::size_t N>
std::optional<std::int32_t> IndexOf(const std::array<std::string_view, N>& names,
                                    std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (SameIgnoringCase(names[i], text)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// Plain decimal digits only: no sign, no blanks.
std::optional<std::int32_t> ImageSide(std::string_view digits) {
    // std::from_chars takes a leading minus sign, so the first character is tested beforehand.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end test refuses "640px", where reading stops after 640. A number too large for 32 bits
    // sets `error`; 0 falls to the lower bound.
    if (error != std::errc{} || end != digits.data() + digits.size() || value < 1 ||
        value > kMaxImageSide) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Equal lengths also keep b[i] in range in the loop.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Just A to Z are folded, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool HasExtension(std::string_view name, std::string_view extension) {
    // Without a "/", rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
    const std::string_view base = name.substr(name.rfind('/') + 1);
    // The length test comes first so that the subtraction after it cannot wrap below zero.
    return base.size() > extension.size() &&
           SameIgnoringCase(base.substr(base.size() - extension.size()), extension);
}

std::optional<gfx::Colour> ParseColourText(std::string_view text) {
    return render::ParseColourText(text);
}

std::string ColourText(gfx::Colour colour) {
    return render::ColourText(colour, render::HexLetters::Upper);
}

std::optional<ImageSize> ParseSizeText(std::string_view text) {
    // Only a small "x" separates the sides: "640X480" is refused, and so is "1x2x3", whose second
    // side would be "2x3".
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = ImageSide(text.substr(0, x));
    const auto height = ImageSide(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return ImageSize{*width, *height};
}

std::string SizeText(ImageSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<render::Plane> ParsePlaneText(std::string_view text) {
    const std::optional<std::int32_t> index = IndexOf(kPlaneNames, text);
    return index ? std::optional(render::PlaneOfIndex(*index)) : std::nullopt;
}

std::string_view PlaneText(render::Plane plane) {
    // at() throws std::out_of_range for a plane that has no name in the table.
    return kPlaneNames.at(static_cast<std::size_t>(plane));
}

std::optional<render::DrawType> ParseTypeText(std::string_view text) {
    const std::optional<std::int32_t> index = IndexOf(kTypeNames, text);
    // The cast relies on kTypeNames following the order of DrawType; "map" and "section" are read
    // here too.
    return index ? std::optional(static_cast<render::DrawType>(*index)) : std::nullopt;
}

std::string_view TypeText(render::DrawType type) {
    return kTypeNames.at(static_cast<std::size_t>(type));
}

}  // namespace run
