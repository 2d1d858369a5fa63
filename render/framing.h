// Framing a picture to fit: a short run ahead of the render finds where the attractor lies in
// its plane or view, and a scale and offsets follow from that, with a margin all round.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "render/render.h"

namespace render {

// The drawn steps looked at: the first min(Count, this), shared among the trajectories as the
// Count is.
inline constexpr std::int32_t kFramingSteps = 1'000'000;

// The margin on every side, as a fraction of the image's smaller side.
inline constexpr double kDefaultFramingMargin = 0.05;

// Where the looked-at steps lie across and down the image, in the attractor's units (a plane's
// two coordinates, or a view's turned x and y), and where they are measured from: a z placed
// across or down starts at the image's edge, every other coordinate at its centre.
struct DrawnExtent {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    bool zAcross = false;
    bool zDown = false;
    bool empty = true;

    // Both extents grown to hold the other.
    void Merge(const DrawnExtent& other) noexcept;
};

struct ExtentRun {
    DrawnExtent extent;
    std::optional<RenderFailure> failure;  // a step that failed before the end of the look
    bool stopped = false;                  // `keepGoing` said no
};

// The extent of the first min(Count, kFramingSteps) drawn steps of every trajectory the request
// runs, each computed exactly as the render computes it. A step whose stored coordinate
// overflows ends the run with that failure, as it ends a render. The scale and offsets of the
// request play no part. `keepGoing`, when given, is asked every few thousand steps.
using KeepMeasuring = std::function<bool()>;
ExtentRun MeasureExtent(const RenderRequest& request, const KeepMeasuring& keepGoing = {});

struct Framing {
    double scaling = 1;  // the Scaling value, at most three significant digits
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
};

// The largest Scaling of at most three significant digits that fits the extent in a
// width × height image with `margin` × the smaller side free all round, and the whole-number
// offsets that centre it. None for an empty extent or no usable scale.
std::optional<Framing> FramingOf(const DrawnExtent& extent, std::int32_t width, std::int32_t height,
                                 double margin);

}  // namespace render
