// A bloom over a toned density picture: the picture in linear light, blurred, added back onto
// itself and clipped, as bright light spreads in a lens or an eye.
//
// Exact: the blur works on whole numbers (linear light in units of 2^-20, running sums of
// them, each mean rounded half up), so every pixel's value is the same on any number of
// threads and in any order; only the per-pixel conversions use floating point.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "render/look/deep_image.h"

namespace render {

struct Glow {
    // The blur's reach in pixels: a Gaussian of standard deviation radius / 3, made of three
    // box blurs across and three down. 0 for no glow.
    double radius = 0;
    // How much of the blurred picture is added: 0 to 10.
    double amount = 1;

    bool On() const noexcept { return radius > 0; }
    friend bool operator==(const Glow&, const Glow&) = default;
};

inline constexpr double kMostGlowRadius = 1000;
inline constexpr double kMostGlowAmount = 10;

// The width of each of the three boxes for a radius: odd, at least 1 (no blur).
std::int32_t GlowBoxWidth(double radius) noexcept;

// The bytes the glow needs beside the picture it works on.
std::uint64_t GlowBytes(std::int32_t width, std::int32_t height) noexcept;

// Adds the glow to the picture in place, on up to `threads` threads (0: every core). Does
// nothing when !glow.On().
void ApplyGlow(gfx::Bitmap& image, const Glow& glow, std::int32_t threads = 0);
void ApplyGlow(DeepImage& image, const Glow& glow, std::int32_t threads = 0);

}  // namespace render
