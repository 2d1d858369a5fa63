// The attractor drawn by the program's own render core into an off-screen image, with the
// colour changing along the trajectory.
#pragma once

#include <cstdint>
#include <functional>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "render/engine/render.h"

namespace pictures {

struct Trace {
    std::int32_t width = 0;
    std::int32_t height = 0;
    render::Plane plane = render::Plane::XZ;
    double pixelScale = 10;  // pixels per unit
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    bool dots = false;
    std::int32_t penWidth = 1;
    std::int32_t steps = 10000;
    gfx::Colour background = gfx::kBlack;
};

// Colour of the part of the trajectory at `progress`, 0 at its start to 1 at its end.
using ColourRamp = std::function<gfx::Colour(double progress)>;

// The default equations integrated from the usual start point; the trajectory is drawn in
// `pieces` runs of equal length (steps must divide into them), each in the ramp's colour for
// its start.
gfx::Bitmap TraceAttractor(const Trace& trace, const ColourRamp& ramp, int pieces);

}  // namespace pictures
