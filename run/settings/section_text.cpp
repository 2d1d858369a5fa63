/*
 * Converts a section plane to and from its AXIS=VALUE,WAY text and supplies the plane used by
 * default. Reading looks each word up in a name table and casts its position to the enum; writing
 * indexes the same tables by the enum's value, so both directions agree as long as table and enum
 * keep the same order.
 */
#include "run/settings/section_text.h"

#include <array>
#include <cmath>

#include "run/settings/look_text.h"

namespace run {

namespace {

constexpr std::array<std::string_view, 3> kAxes{"x", "y", "z"};
constexpr std::array<std::string_view, 3> kWays{"up", "down", "both"};

template <std::size_t N>
std::optional<std::size_t> IndexIn(const std::array<std::string_view, N>& names,
                                   std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<render::SectionPlane> ParseSectionText(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::size_t> axis = IndexIn(kAxes, text.substr(0, equals));
    const std::string_view rest = text.substr(equals + 1);
    const std::size_t comma = rest.find(',');
    // Without a comma, substr(0, npos) takes all of `rest` as the value.
    const std::optional<double> value = ParseDecimalText(rest.substr(0, comma));
    // "z=27" takes entry 0, "up"; "z=27," looks up an empty word, which matches no way and is
    // refused.
    const std::optional<std::size_t> way = comma == std::string_view::npos
                                               ? std::optional<std::size_t>(0)
                                               : IndexIn(kWays, rest.substr(comma + 1));
    if (!axis || !value || !std::isfinite(*value) || !way) {
        return std::nullopt;
    }
    return render::SectionPlane{static_cast<render::Axis>(*axis), *value,
                                static_cast<render::CrossingWay>(*way)};
}

std::string SectionText(const render::SectionPlane& plane) {
    // at() throws std::out_of_range for an enum value beyond the names.
    return std::string(kAxes.at(static_cast<std::size_t>(plane.axis))) + "=" +
           DecimalText(plane.value) + "," +
           std::string(kWays.at(static_cast<std::size_t>(plane.way)));
}

render::SectionPlane DefaultSection(double b) {
    return {render::Axis::Z, b - 1, render::CrossingWay::Up};
}

}  // namespace run
