// The reading step that begins every render: the seven field texts are converted in a fixed
// order into the working values, and the five control settings are handed on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "gfx/colour.h"
#include "render/params.h"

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

struct ControlSettings {
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    std::int32_t planeIndex = 0;  // 0 "x-y", 1 "z-y", 2 "x-z"
    std::int32_t typeIndex = 0;   // 0 "Dots", anything else "Line"
    std::int32_t thickness = 1;   // the spin box's Value
};

enum class Plane : std::int32_t { XY = 0, ZY = 1, XZ = 2 };

struct RenderInputs {
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    std::int32_t plane = 0;
    bool dots = true;
    std::int32_t thickness = 1;
    bool failed = false;  // a field did not convert: the render draws nothing
};

// The texts the main window's creation puts into the seven fields: the working values as they
// stand (the caller has just set WorkingParams to DefaultParams).
FieldTexts CreationFieldTexts(const WorkingValues& values);

// The texts the Defaults command puts into the seven fields: the default a, b and c, but the
// working Count (what the last render read), scaling "1" and offsets "0".
FieldTexts DefaultFieldTexts(const WorkingValues& values);

// Shows a conversion error to the user (the error dialog); called at most once per reading.
using ConversionErrorReport = std::function<void(const std::string& message)>;

// Reads a, b, c, Count, Scaling, Offset top, Offset left in that order, storing each value as
// soon as it converts. The first text that does not convert is reported and ends the reading,
// leaving the later values as they were. A decimal value too large for a double raises
// EOverflow "Floating point overflow" from its store, which this does not catch.
RenderInputs ReadRenderInputs(const FieldTexts& texts, const ControlSettings& settings,
                              WorkingValues& values, const ConversionErrorReport& report);

}  // namespace render
