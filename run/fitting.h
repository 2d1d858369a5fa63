// --fit: the scale and offsets that frame the drawn attractor, chosen before the render from a
// short run of its own steps and written into the settings, so that the picture records them.
#pragma once

#include <functional>
#include <optional>

#include "render/engine/render.h"
#include "run/settings/run_options.h"

namespace run {

// Frames options.settings for a picture, or for every frame of an animation at once (whatever
// --frame-range says, so that the parts of a split run match). Returns the failure of a step
// that fails before the run is done looking; the settings are then unchanged. A field that does
// not convert raises SettingError. `keepGoing` is asked every few thousand steps; when it says
// no, nothing is changed and the result is empty.
std::optional<render::RenderFailure> FitToImage(RunOptions& options,
                                                const std::function<bool()>& keepGoing);

}  // namespace run
