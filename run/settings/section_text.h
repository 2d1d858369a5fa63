// The plane of a section picture and of --crossings as --section writes it:
// AXIS=VALUE[,up|down|both], as "z=27" or "x=-3.5,both".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "render/engine/map_events.h"

namespace run {

// AXIS x, y or z; VALUE a finite number with "." as the decimal point; the way up (the
// default), down or both. Nothing for any other text.
std::optional<render::SectionPlane> ParseSectionText(std::string_view text);

// "z=27,up": every part spelled, the value the shortest text that reads back.
std::string SectionText(const render::SectionPlane& plane);

// The plane when --section is not given: z = b - 1 (the height of the two fixed points off
// the z axis, through which every loop of the attractor passes), upward.
render::SectionPlane DefaultSection(double b);

}  // namespace run
