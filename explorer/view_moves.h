// What the mouse and the keys do to the picture. A gesture changes numbers the explorer holds
// (the view angles, the Scaling value and the offsets), never the settings' texts: the texts
// are written from the numbers only when they are shown or a command line is made, so that a
// drag or a wheel notch reads no text and writes none.
#pragma once

#include <optional>
#include <string>

#include "render/engine/framing.h"
#include "render/engine/view.h"
#include "run/settings/settings.h"

namespace explorer {

// A drag turns by this many degrees per pixel: across the picture's width is a good part of a
// turn, and every angle stays a short decimal.
inline constexpr double kDegreesPerPixel = 0.5;
// An arrow key's turn.
inline constexpr double kDegreesPerKey = 5;
// One notch of the wheel (or one + or −) zooms by this factor.
inline constexpr double kZoomPerNotch = 1.25;

// What gestures change, as numbers.
struct ViewNumbers {
    std::optional<render::ViewAngles> view;  // none: the plane
    render::Framing frame;                   // the Scaling value and the offsets
};

// The numbers of settings whose fields read (run::ReadSettings).
ViewNumbers NumbersOf(const run::RenderSettings& settings);

// Gives the settings these numbers: the view, and the scale and offsets written as their fields
// read them back exactly (run::FieldDecimalText). A text that reads as its number already is
// kept as it was written.
void WriteNumbers(run::RenderSettings& settings, const ViewNumbers& numbers);

// Turns the view: dx to the right adds yaw, dy down adds pitch, each kDegreesPerPixel a
// pixel; without a view, from 0,0,0 (the x-y plane's own view). Angles stay in (−180, 180].
void Turn(std::optional<render::ViewAngles>& view, double yawDegrees, double pitchDegrees);

// Moves the picture by whole pixels, right and down; false, moving nothing, when an offset
// would not fit its 32-bit field.
bool Move(render::Framing& frame, int dx, int dy);

// Zooms by `factor` about the pixel (x, y) of a picture of `settings` (their plane and size):
// the point there stays there to within a pixel. The new Scaling keeps three significant
// digits. False, changing nothing, when the scale or the offsets would not fit their fields.
bool ZoomAbout(ViewNumbers& numbers, const run::RenderSettings& settings, double factor, int x,
               int y);

// A decimal field text of a value, with the settings' decimal separator.
std::string FieldNumberText(const run::RenderSettings& settings, double value);

// An angle brought into (−180, 180].
double NormalAngle(double degrees);

}  // namespace explorer
