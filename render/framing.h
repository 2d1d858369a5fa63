// Framing a picture to fit: a short run ahead of the render finds where the attractor lies in
// its view, and the scale and offsets follow from that, with a margin all round.
#pragma once

#include <cstdint>
#include <optional>

#include "render/render.h"

namespace render {

struct Framing {
    double scaling = 1;  // the Scaling value: a short decimal, at most three digits
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
};

// The drawn steps looked at: up to this many, shared among the trajectories as the Count is.
inline constexpr std::int32_t kFramingSteps = 1'000'000;

// The fraction of the width and of the height left free on each side.
inline constexpr double kFramingMargin = 0.05;

// The framing that centres the first min(Count, kFramingSteps) drawn steps of every
// trajectory of the request in its image, as large as fits within the margin, in the request's
// plane or view. The steps are those the render takes, up to any failing one. None when no
// step would be drawn (no plane, a failure within the transient) or the run's extent gives no
// usable scale.
std::optional<Framing> FitFraming(const RenderRequest& request);

}  // namespace render
