// A whole render from any field texts and control settings, on small images: the reading
// step and the batched stepping loop against a plain loop of single steps (EulerStep,
// ScaledPixel, the plane sums wrapped by hand, one canvas call per step). Both must end the
// same way (completed, or the same failure), with the same pixels; UndefinedBehaviorSanitizer
// watches the pixel arithmetic at the extremes the texts reach.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bitmap_checks.h"
#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "render/attractor.h"
#include "render/params.h"
#include "render/read_inputs.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace {

using test_support::SamePixels;

// Enough steps to leave the transient and wander; the loop does not change past this.
constexpr std::int32_t kMaxSteps = 3000;
constexpr std::int32_t kMaxSide = 96;

enum class Ending { Completed, Overflow, InvalidOp };

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "render_fuzz: %s\n", what);
    std::abort();
}

std::int32_t Wrapped(std::int32_t a, std::int32_t b, std::int32_t c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                     static_cast<std::uint32_t>(c));
}

struct Outcome {
    Ending ending = Ending::Completed;
    std::unique_ptr<gfx::Bitmap> image;
};

template <class Body>
Outcome Catching(Body body) {
    Outcome outcome;
    try {
        body(outcome.image);
    } catch (const rtl::EOverflow&) {
        outcome.ending = Ending::Overflow;
    } catch (const rtl::EInvalidOp&) {
        outcome.ending = Ending::InvalidOp;
    }
    return outcome;
}

// Steps 4 to 9 of a render, one step at a time as the rules write them.
void ReferenceRender(std::unique_ptr<gfx::Bitmap>& image, std::int32_t width, std::int32_t height,
                     const render::RenderInputs& inputs, render::WorkingValues values) {
    const std::int32_t halfWidth = width / 2, halfHeight = height / 2;
    const double scale = rtl::StoreDouble(10.0L * static_cast<long double>(values.PixelScale));
    image = std::make_unique<gfx::Bitmap>(width, height);
    gfx::Canvas canvas(*image);
    canvas.SetBrushColour(inputs.background);
    canvas.FillRect({0, 0, image->Width(), image->Height()});
    canvas.SetPenColour(inputs.foreground);
    canvas.SetPenWidth(inputs.thickness);
    if (inputs.failed) {
        return;
    }
    render::Point3 current = render::StartPoint;
    bool started = false;
    for (std::int32_t i = 0; i < values.WorkingParams.Count; ++i) {
        const render::Point3 next = render::EulerStep(current, values.WorkingParams);
        const std::int32_t px = render::ScaledPixel(next.x, scale);
        const std::int32_t py = render::ScaledPixel(next.y, scale);
        const std::int32_t pz = render::ScaledPixel(next.z, scale);
        const bool placed = inputs.plane >= 0 && inputs.plane <= 2;
        const std::int32_t x = Wrapped(inputs.plane == 1 ? 0 : halfWidth,
                                       inputs.plane == 1 ? pz : px, values.OffsetLeft);
        const std::int32_t y = Wrapped(inputs.plane == 2 ? 0 : halfHeight,
                                       inputs.plane == 2 ? pz : py, values.OffsetTop);
        if (placed && !started) {
            canvas.MoveTo(x, y);
        }
        current = next;
        if (placed && i > 100) {
            started = true;
            if (inputs.dots) {
                canvas.SetPixel(x, y, inputs.foreground);
            } else {
                canvas.LineTo(x, y);
            }
        }
    }
}

render::FieldTexts Texts(FuzzedDataProvider& in) {
    render::FieldTexts texts;
    for (std::string* text : {&texts.a, &texts.b, &texts.c, &texts.Count, &texts.Scaling,
                              &texts.OffsetTop, &texts.OffsetLeft}) {
        *text = in.ConsumeRandomLengthString(40);
    }
    return texts;
}

render::ControlSettings Settings(FuzzedDataProvider& in) {
    render::ControlSettings settings;
    settings.foreground = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    settings.background = in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF;
    settings.planeIndex = in.ConsumeIntegralInRange<std::int32_t>(-1, 3);
    settings.typeIndex = in.ConsumeIntegralInRange<std::int32_t>(0, 2);
    settings.thickness = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-2, 12)
                                          : in.ConsumeIntegral<std::int32_t>();
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto width = in.ConsumeIntegralInRange<std::int32_t>(0, kMaxSide);
    const auto height = in.ConsumeIntegralInRange<std::int32_t>(0, kMaxSide);
    const render::ControlSettings settings = Settings(in);
    const render::FieldTexts texts = Texts(in);

    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    render::RenderInputs inputs;
    int reports = 0;
    try {
        inputs = render::ReadRenderInputs(texts, settings, values,
                                          [&](const std::string&) { ++reports; });
    } catch (const rtl::EOverflow&) {
        return 0;  // a field too large for a double: no render at all
    }
    if (reports != (inputs.failed ? 1 : 0)) {
        Fail("a failed reading is reported exactly once, and only then");
    }
    values.WorkingParams.Count = std::min(values.WorkingParams.Count, kMaxSteps);

    const Outcome batched = Catching([&](std::unique_ptr<gfx::Bitmap>& image) {
        gfx::Rect rect;
        bool made = false;
        render::WorkingValues working = values;
        render::DrawAttractor(image, rect, width, height, inputs, working, made);
        if (made != (image != nullptr)) {
            Fail("imageMade disagrees with the image");
        }
    });
    const Outcome stepped = Catching([&](std::unique_ptr<gfx::Bitmap>& image) {
        ReferenceRender(image, width, height, inputs, values);
    });
    if (batched.ending != stepped.ending) {
        Fail("the render ends unlike the single steps");
    }
    if ((batched.image == nullptr) != (stepped.image == nullptr)) {
        Fail("an image made in one and not the other");
    }
    if (batched.image && !SamePixels(*batched.image, *stepped.image)) {
        Fail("pixels differ from the single steps");
    }
    return 0;
}
