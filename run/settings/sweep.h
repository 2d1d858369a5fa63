// The settings an animation moves from its first frame to its last (--sweep NAME=FIRST:LAST),
// and the settings of each frame, written as texts so that every frame records what drew it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/settings/settings.h"
#include "run/settings/value_kind.h"

namespace run {

// "NAME=FIRST:LAST" as written; the values are converted once the whole command line is read,
// since the field texts take the decimal separator the settings end up with.
struct SweepText {
    std::string name;
    std::string first;
    std::string last;
};

// A swept setting reads its values and writes its frames' values by its option's kind: the
// fields' decimals (a, b, c, scale) and whole numbers (count, offsets), the view's angles
// (yaw, pitch, roll: any number), and any other number as its option reads it (gamma,
// exposure: above 0), "." as the decimal point.
struct Sweep {
    std::string name;
    ValueKind kind = ValueKind::FieldDecimal;
    double first = 0;  // the decimal kinds
    double last = 0;
    std::int32_t firstWhole = 0;  // FieldWhole
    std::int32_t lastWhole = 0;
};

// Splits "NAME=FIRST:LAST" at the first "=" and the first ":" after it. A text of another shape
// or a NAME that cannot be swept raises SettingError naming --sweep.
SweepText ParseSweepText(const std::string& text);

// FIRST and LAST converted as the setting converts its own values, with `decimalSeparator` for
// the fields. A value that does not convert raises SettingError: "--sweep NAME: " and the
// setting's own message.
Sweep ConvertSweep(const SweepText& text, char decimalSeparator);

// The value at `frame` (1 to `frames`): `first` at frame 1, `last` at the last frame, linear
// between; `first` when there is one frame.
double SweptDecimal(double first, double last, std::int32_t frame, std::int32_t frames);
// The same for whole numbers, rounded to the nearest, halves away from zero, computed exactly.
std::int32_t SweptWhole(std::int32_t first, std::int32_t last, std::int32_t frame,
                        std::int32_t frames);

// True when a sweep turns the view, which then replaces the plane.
bool SweepsTheView(const std::vector<Sweep>& sweeps);

// The settings of `frame` of `frames`: `base` with every swept value of that frame written in,
// later sweeps of a setting over earlier ones. A swept angle turns a view that `base` holds, or
// one of 0,0,0 when it holds none.
RenderSettings FrameSettings(const RenderSettings& base, const std::vector<Sweep>& sweeps,
                             std::int32_t frame, std::int32_t frames);

}  // namespace run
