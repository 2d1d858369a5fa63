// A whole render from any field texts and control settings, on small images: the reading
// step, the request it makes and render::Render's batched stepping loop against a plain loop
// of single steps (EulerStep, ScaledPixel, the plane sums wrapped by hand, one canvas call per
// step). Both must end the same way (completed, or the same failure at the same step), with
// the same pixels, steps and last point; UndefinedBehaviorSanitizer watches the pixel
// arithmetic at the extremes the texts reach.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bitmap_checks.h"
#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "render/engine/params.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "single_step.h"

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

// How a render ended and what it left. No image when it failed before making one.
struct Outcome {
    Ending ending = Ending::Completed;
    std::string message;  // the failure's
    std::int32_t failedStep = -1;
    std::optional<gfx::Bitmap> image;
    std::int32_t stepsRun = 0;
    std::int32_t stepsDrawn = 0;
    render::Point3 lastPoint = render::StartPoint;
};

// A render as the rules write it, one step at a time; the controls as the window holds them.
Outcome ReferenceRender(std::int32_t width, std::int32_t height,
                        const render::ControlSettings& controls, bool fieldsRead,
                        const render::WorkingValues& values) {
    Outcome outcome;
    double scale = 0;
    try {
        scale = rtl::StoreDouble(10.0L * static_cast<long double>(values.PixelScale));
    } catch (const rtl::EOverflow& overflow) {
        outcome.ending = Ending::Overflow;
        outcome.message = overflow.Message();
        return outcome;
    }
    const std::int32_t halfWidth = width / 2, halfHeight = height / 2;
    gfx::Canvas canvas(outcome.image.emplace(width, height));
    canvas.SetBrushColour(controls.background);
    canvas.FillRect({0, 0, outcome.image->Width(), outcome.image->Height()});
    canvas.SetPenColour(controls.foreground);
    canvas.SetPenWidth(controls.thickness);
    if (!fieldsRead) {
        return outcome;
    }
    const std::int32_t plane = controls.planeIndex;
    const bool placed = plane >= 0 && plane <= 2;
    render::Point3 current = render::StartPoint;
    bool started = false;
    for (std::int32_t i = 0; i < values.WorkingParams.Count; ++i) {
        std::int32_t px = 0, py = 0, pz = 0;
        render::Point3 next;
        try {
            next = render::EulerStep(current, values.WorkingParams);
            px = render::ScaledPixel(next.x, scale);
            py = render::ScaledPixel(next.y, scale);
            pz = render::ScaledPixel(next.z, scale);
        } catch (const rtl::EOverflow& overflow) {
            outcome.ending = Ending::Overflow;
            outcome.message = overflow.Message();
            outcome.failedStep = i;
            break;
        } catch (const rtl::EInvalidOp& invalid) {
            outcome.ending = Ending::InvalidOp;
            outcome.message = invalid.Message();
            outcome.failedStep = i;
            break;
        }
        const std::int32_t x =
            Wrapped(plane == 1 ? 0 : halfWidth, plane == 1 ? pz : px, values.OffsetLeft);
        const std::int32_t y =
            Wrapped(plane == 2 ? 0 : halfHeight, plane == 2 ? pz : py, values.OffsetTop);
        if (placed && !started) {
            canvas.MoveTo(x, y);
        }
        current = next;
        ++outcome.stepsRun;
        if (placed && i > 100) {
            started = true;
            ++outcome.stepsDrawn;
            if (controls.typeIndex == 0) {
                canvas.SetPixel(x, y, controls.foreground);
            } else {
                canvas.LineTo(x, y);
            }
        }
    }
    outcome.lastPoint = current;
    return outcome;
}

// The same render through the request the window makes and render::Render.
Outcome CoreRender(std::int32_t width, std::int32_t height, const render::ControlSettings& controls,
                   bool fieldsRead, const render::WorkingValues& values) {
    Outcome outcome;
    render::RenderRequest request;
    try {
        request = render::MakeRenderRequest(values, controls, fieldsRead, width, height);
    } catch (const rtl::EOverflow& overflow) {
        outcome.ending = Ending::Overflow;
        outcome.message = overflow.Message();
        return outcome;
    }
    render::RenderResult result = render::Render(request);
    if (result.status == render::RenderResult::Status::Interrupted) {
        Fail("interrupted with no watcher");
    }
    if ((result.status == render::RenderResult::Status::Failed) != result.failure.has_value()) {
        Fail("the status disagrees with the failure");
    }
    if (result.failure) {
        outcome.ending = result.failure->kind == render::RenderFailure::Kind::Overflow
                             ? Ending::Overflow
                             : Ending::InvalidOp;
        outcome.message = result.failure->message;
        outcome.failedStep = result.failure->step;
    }
    outcome.image = std::move(result.image);
    outcome.stepsRun = result.stepsRun;
    outcome.stepsDrawn = result.stepsDrawn;
    outcome.lastPoint = result.lastPoint;
    return outcome;
}

bool IsDecimal(render::Field field) {
    return field == render::Field::a || field == render::Field::b || field == render::Field::c ||
           field == render::Field::Scaling;
}

const std::string& TextOf(render::Field field, const render::FieldTexts& texts) {
    switch (field) {
        case render::Field::a:
            return texts.a;
        case render::Field::b:
            return texts.b;
        case render::Field::c:
            return texts.c;
        case render::Field::Count:
            return texts.Count;
        case render::Field::Scaling:
            return texts.Scaling;
        case render::Field::OffsetTop:
            return texts.OffsetTop;
        case render::Field::OffsetLeft:
            break;
    }
    return texts.OffsetLeft;
}

// A reading names the field that failed and says why in the words of the error dialog; one
// that read everything says nothing.
void CheckReading(const render::ReadOutcome& read, const render::FieldTexts& texts) {
    switch (read.status) {
        case render::ReadOutcome::Status::Read:
            if (!read.message.empty()) {
                Fail("a complete reading reports a message");
            }
            return;
        case render::ReadOutcome::Status::NotConverted: {
            const std::string expected =
                "'" + TextOf(read.field, texts) + "' is not a valid " +
                (IsDecimal(read.field) ? "floating point value" : "integer value");
            // The message travels as an exception's C string, so a NUL in the text ends it.
            if (read.message != expected.substr(0, expected.find('\0'))) {
                Fail("a failed conversion is reported with another field or message");
            }
            return;
        }
        case render::ReadOutcome::Status::TooLarge:
            if (!IsDecimal(read.field) || read.message != "Floating point overflow") {
                Fail("a value too large is reported with another field or message");
            }
            return;
    }
    Fail("a reading ends in no known way");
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
    settings.foreground = gfx::Colour{in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF};
    settings.background = gfx::Colour{in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF};
    // -1 and 3 are no plane: the render runs its steps and draws nothing.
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
    const render::ReadOutcome read = render::ReadRenderInputs(texts, '.', values);
    CheckReading(read, texts);
    if (read.status == render::ReadOutcome::Status::TooLarge) {
        return 0;  // a field too large for a double: no render at all
    }
    values.WorkingParams.Count = std::min(values.WorkingParams.Count, kMaxSteps);

    const Outcome core = CoreRender(width, height, settings, read.AllRead(), values);
    const Outcome stepped = ReferenceRender(width, height, settings, read.AllRead(), values);
    if (core.ending != stepped.ending || core.message != stepped.message) {
        Fail("the render ends unlike the single steps");
    }
    if (core.failedStep != stepped.failedStep) {
        Fail("the render fails at another step than the single steps");
    }
    if (core.image.has_value() != stepped.image.has_value()) {
        Fail("an image made in one and not the other");
    }
    if (core.image && !SamePixels(*core.image, *stepped.image)) {
        Fail("pixels differ from the single steps");
    }
    if (core.stepsRun != stepped.stepsRun || core.stepsDrawn != stepped.stepsDrawn) {
        Fail("steps run or drawn differ from the single steps");
    }
    if (!(core.lastPoint == stepped.lastPoint)) {
        Fail("the last point differs from the single steps");
    }
    return 0;
}
