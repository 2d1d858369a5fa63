// The colours a density image runs through from its faintest to its densest pixels: a list of
// stops, each a colour at a position from 0 to 1, with straight blends between them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/colour.h"

namespace render {

struct GradientStop {
    double position = 0;
    // Each from 0 to 1.
    double red = 0;
    double green = 0;
    double blue = 0;
};

// A gradient text that cannot be read. The message says what is wrong with the text itself;
// whoever knows where the text came from puts that in front.
class GradientError : public std::runtime_error {
  public:
    explicit GradientError(const std::string& message) : std::runtime_error(message) {}
};

// The most a list of stops may hold, and its longest text: far more than a picture shows, and
// small enough that a hostile list is refused before any of it is read.
inline constexpr std::size_t kMostGradientStops = 256;
inline constexpr std::size_t kMostGradientBytes = 128 * 1024;

class Gradient {
  public:
    // Black to white.
    Gradient();

    static Gradient Between(gfx::Colour from, gfx::Colour to);

    // A built-in name (any case; "gray" is taken for "grey") or stops written as
    // "#RRGGBB:POSITION" separated by commas, e.g. "#000000:0,#FF8000:0.5,#FFFFFF:1". Positions
    // use '.' as the decimal point whatever the locale, start at 0, end at 1 and never go down;
    // two stops at one position make a hard edge. At most kMostGradientStops stops in at most
    // kMostGradientBytes bytes, which is looked at first.
    static Gradient Parse(std::string_view text);

    // Red, green, blue from 0 to 1 at t, which is clamped to 0..1. At a hard edge the stop
    // after it wins, so At(1) is always the last stop's colour.
    std::array<double, 3> At(double t) const noexcept;

    std::span<const GradientStop> Stops() const noexcept { return stops_; }

  private:
    explicit Gradient(std::vector<GradientStop> stops) : stops_(std::move(stops)) {}

    std::vector<GradientStop> stops_;
};

// The built-in gradients' names in the order the help lists them.
std::span<const std::string_view> GradientNames() noexcept;

}  // namespace render
