// The render's reading step for the command line: the main window's own, with the failing
// field named by its option.
#pragma once

#include "cli/settings.h"
#include "render/read_inputs.h"

namespace cli {

// Converts the seven field texts into `values` through render::ReadRenderInputs, with the
// decimal separator the texts were written with. A text that does not convert, or a value
// too large to store, raises SettingError: the option, then the program's own message.
render::RenderInputs ReadSettings(const RenderSettings& settings, render::WorkingValues& values);

}  // namespace cli
