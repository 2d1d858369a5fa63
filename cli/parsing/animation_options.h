// The options of an animation: --frames, --sweep, --frame-range and --fps, and the checks that
// make an animation's command line whole once it has been read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/settings/run_options.h"

namespace cli {

bool IsAnimationOption(std::string_view option);

// Takes the value of one of the animation's options; SettingError names the option when the
// value is unusable on its own.
void ApplyAnimationOption(std::string_view option, const std::string& value,
                          AnimationOptions& animation);

// Called once every option is read. Without --frames: refuses the options only an animation
// has, and a video output, then returns false. With it: checks the output (numbered .png or
// .bmp frames, or an .mp4, .webm or .gif video), the frame range, the sweeps' values (with the
// settings' final decimal separator) and what goes with them, gives a swept angle its view,
// and returns true. `planeGiven` tells whether --plane was on the command line, which a swept
// view would override. Anything wrong raises UsageError.
bool CheckAnimation(CliOptions& options, bool planeGiven);

}  // namespace cli
