#include "attractor_trace.h"
#include "pictures.h"
#include "qtgfx/qimage_bitmap.h"

namespace pictures {

QImage AboutPicture() {
    Trace trace;
    trace.width = 349;
    trace.height = 200;
    trace.plane = render::Plane::XZ;
    trace.pixelScale = 4.0;
    trace.offsetTop = 2;
    trace.dots = true;
    trace.steps = 5000;
    // Single dots on black, flipped exactly: the picture keeps its two colours, and the
    // bottom-left pixel, which the About window takes as the transparent colour, stays black.
    const auto green = [](double) { return gfx::RGB(0, 255, 0); };
    return qtgfx::ToQImage(TraceAttractor(trace, green, 1)).mirrored(false, true);
}

}  // namespace pictures
