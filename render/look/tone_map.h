// How a density render's counters become colours: each count gets a level from 0 to 1 relative
// to the image's largest count, and the level picks a colour on the gradient. Pixels that no
// step reached keep the background.
#pragma once

#include <cstdint>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "render/look/deep_image.h"
#include "render/look/density_counts.h"
#include "render/look/glow.h"
#include "render/look/gradient.h"

namespace render {

enum class Tone {
    // Levels follow ln(1 + n): the faint outer loops stay visible next to a bright core.
    Log,
    Linear,
    // Levels by rank among the lit pixels (see histogram_equaliser.h): structure at every
    // density at once.
    Equalised,
};

// Below 1 deepens the sparse outer sheets, so that at 10^7 steps of the default attractor the
// folds stand out from a dark ground rather than a flat grey.
inline constexpr double kDefaultGamma = 0.6;

struct ToneMapping {
    Tone tone = Tone::Log;
    double gamma = kDefaultGamma;  // > 0; above 1 lifts the faint parts
    double exposure = 1.0;         // > 0; a brightness factor, levels past 1 stay at 1
    Gradient gradient;
    gfx::Colour background = gfx::kBlack;
    Glow glow;  // over the coloured picture, when on
    // No background: the colours over black, and an alpha that is the level (through the
    // glow, when on): the 8-bit image's top byte, the 16-bit image's fourth channel.
    bool transparent = false;
};

// The level from 0 to 1 of a count in an image whose largest count is maxCount:
//   log:    L = ln(1 + n) / ln(1 + max)        linear: L = n / max
//   level = min(1, exposure * L) ^ (1 / gamma)
// The equalising curve needs every count, not only the largest: ToneMapImage applies it with
// L from HistogramEqualiser, and ToneLevel takes it as linear.
// 0 for a zero count; a count above maxCount is taken as maxCount. Never goes down as the
// count goes up, and at exposure 1 the largest count has level 1.
double ToneLevel(std::uint32_t count, std::uint32_t maxCount, const ToneMapping& mapping) noexcept;
// The exposure and gamma applied to a level L from 0 to 1.
double ExposedLevel(double level, const ToneMapping& mapping) noexcept;

// Zero counts in exactly the background colour; every other pixel is the gradient's colour at
// its level, each channel round(255 * c) (8 bits) or round(65535 * c) (16 bits). Then the glow,
// when the mapping has one (glow.h). A transparent mapping's alpha is the level of a grey
// gradient taken through the same glow.
gfx::Bitmap ToneMapImage(const DensityCounts& counts, const ToneMapping& mapping);
// The same, written over the counters, which become the image's pixels: no second buffer.
gfx::Bitmap ToneMapImage(DensityCounts&& counts, const ToneMapping& mapping);
DeepImage ToneMapDeepImage(const DensityCounts& counts, const ToneMapping& mapping);

}  // namespace render
