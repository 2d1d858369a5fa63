#include "attractor_trace.h"

#include "gfx/canvas.h"
#include "render/attractor.h"
#include "render/params.h"

namespace pictures {

gfx::Bitmap TraceAttractor(const Trace& trace, const ColourRamp& ramp, int pieces) {
    gfx::Bitmap bitmap(trace.width, trace.height);
    gfx::Canvas canvas(bitmap);
    canvas.SetBrushColour(trace.background);
    canvas.FillRect({0, 0, trace.width, trace.height});
    canvas.SetPenWidth(trace.penWidth);

    render::StepSetup setup;
    setup.params = render::DefaultParams;
    setup.pixelScale = trace.pixelScale;
    setup.halfWidth = trace.width / 2;
    setup.halfHeight = trace.height / 2;
    setup.offsetLeft = trace.offsetLeft;
    setup.offsetTop = trace.offsetTop;
    setup.plane = static_cast<std::int32_t>(trace.plane);
    setup.dots = trace.dots;
    render::AttractorRun run(setup, canvas);
    for (int piece = 0; piece < pieces; ++piece) {
        canvas.SetPenColour(ramp(static_cast<double>(piece) / pieces));
        run.RunUntil(static_cast<std::int32_t>(std::int64_t{trace.steps} * (piece + 1) / pieces));
    }
    return bitmap;
}

QImage ToQImage(const gfx::Bitmap& bitmap) {
    const QImage view(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(),
                      bitmap.Height(), static_cast<qsizetype>(bitmap.Stride() * 4),
                      QImage::Format_RGB32);
    return view.copy();
}

}  // namespace pictures
