// The render's reading step for the command line: the main window's own, with the failing
// field named by its option.
#pragma once

#include "render/engine/render.h"
#include "run/settings/settings.h"

namespace run {

// The request of a render from the settings: the seven field texts converted as the main
// window converts them, with the decimal separator they were written with. A text that does
// not convert, or a value too large to store, raises SettingError: the option, then the
// program's own message. A pixel scale that overflows raises EOverflow, as in a render.
render::RenderRequest ReadSettings(const RenderSettings& settings);

}  // namespace run
