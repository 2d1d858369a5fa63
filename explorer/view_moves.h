// What the mouse and the keys do to the picture, as changes of the settings' texts: turning
// changes the view angles, moving the offsets, zooming the scale and both offsets, so that the
// new settings are again an ordinary quivvel-render command line.
#pragma once

#include <optional>

#include "render/engine/framing.h"
#include "run/settings/settings.h"

namespace explorer {

// A drag turns by this many degrees per pixel: across the picture's width is a good part of a
// turn, and every angle stays a short decimal.
inline constexpr double kDegreesPerPixel = 0.5;
// An arrow key's turn.
inline constexpr double kDegreesPerKey = 5;
// One notch of the wheel (or one + or −) zooms by this factor.
inline constexpr double kZoomPerNotch = 1.25;

// Turns the view: dx to the right adds yaw, dy down adds pitch, each kDegreesPerPixel a
// pixel; without a view, from 0,0,0 (the x-y plane's own view). Angles stay in (−180, 180].
void Turn(run::RenderSettings& settings, double yawDegrees, double pitchDegrees);

// Moves the picture by whole pixels, right and down.
void Move(run::RenderSettings& settings, int dx, int dy);

// Zooms by `factor` about the pixel (x, y) of the picture: the point there stays there to
// within a pixel. The new Scaling keeps three significant digits. The settings must read
// (run::ReadSettings).
void ZoomAbout(run::RenderSettings& settings, double factor, int x, int y);

// The scale and offsets of a framing, written as the fields are.
void ApplyFraming(run::RenderSettings& settings, const render::Framing& framing);

// A decimal field text of a value, with the settings' decimal separator.
std::string FieldNumberText(const run::RenderSettings& settings, double value);

// An angle brought into (−180, 180].
double NormalAngle(double degrees);

}  // namespace explorer
