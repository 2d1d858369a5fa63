// The reading step that begins every render: the seven field texts are converted in a fixed
// order into the working values, and together with the other controls they make the render's
// request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/colour.h"
#include "render/engine/params.h"
#include "render/engine/render.h"

namespace render {

struct FieldTexts {
    std::string a;
    std::string b;
    std::string c;
    std::string Count;
    std::string Scaling;
    std::string OffsetTop;
    std::string OffsetLeft;
};

// The seven fields in the order a render reads them.
enum class Field { a, b, c, Count, Scaling, OffsetTop, OffsetLeft };

// The other controls a render reads, as the main window holds them.
struct ControlSettings {
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    std::int32_t planeIndex = 0;  // 0 "x-y", 1 "z-y", 2 "x-z"
    std::int32_t typeIndex = 0;   // 0 "Dots", anything else "Line"
    std::int32_t thickness = 1;   // the spin box's Value
};

// How a reading ended. A text that does not convert is reported in the error dialog and the
// render goes on without its steps; a decimal value too large for a double is a floating-point
// failure of its store, which ends the render before it has made an image.
struct ReadOutcome {
    enum class Status { Read, NotConverted, TooLarge };
    Status status = Status::Read;
    Field field = Field::a;  // the field that failed
    std::string message;     // its message: "'x' is not a valid ...", "Floating point overflow"

    bool AllRead() const noexcept { return status == Status::Read; }
};

// Reads a, b, c, Count, Scaling, Offset top, Offset left in that order, decimal texts with
// `decimalSeparator`, storing each value as soon as it converts: a failure keeps the values
// before it and leaves the later ones as they were. Scaling goes into values.PixelScale.
ReadOutcome ReadRenderInputs(const FieldTexts& texts, char decimalSeparator, WorkingValues& values);

// The request of a render from what the reading stored and the other controls, into an image
// of the given size; with `fieldsRead` false the render makes its image and runs no step.
// values.PixelScale holds the Scaling value, and the request's pixels per unit are ScaleBase
// times it, rounded once: a render's first calculation, made whether or not every field was
// read. Throws EOverflow "Floating point overflow" when that overflows.
RenderRequest MakeRenderRequest(const WorkingValues& values, const ControlSettings& controls,
                                bool fieldsRead, std::int32_t width, std::int32_t height);

// ScaleBase times the Scaling value, rounded once to a double. Throws EOverflow when that
// overflows.
double RenderPixelScale(double scaling);

// The texts the main window's creation puts into the seven fields: the working values as they
// stand (the caller has just set WorkingParams to DefaultParams).
FieldTexts CreationFieldTexts(const WorkingValues& values);

// The texts the Defaults command puts into the seven fields: the default a, b and c, but the
// working Count (what the last render read), scaling "1" and offsets "0".
FieldTexts DefaultFieldTexts(const WorkingValues& values);

}  // namespace render
