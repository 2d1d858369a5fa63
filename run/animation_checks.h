// The checks that make an animation's command line whole once it has been read: --frames,
// --sweep, --frame-range and --fps, and the outputs that go with them.
#pragma once

#include "run/settings/run_options.h"

namespace run {

// Called once every option is read. Without --frames: refuses the options only an animation
// has, and a video output, then returns false. With it: checks the output (numbered .png or
// .bmp frames, or an .mp4, .webm or .gif video), the frame range, the sweeps' values (with the
// settings' final decimal separator) and what goes with them, gives a swept angle its view,
// and returns true. `planeGiven` tells whether --plane was on the command line, which a swept
// view would override. Anything wrong raises UsageError.
bool CheckAnimation(RunOptions& options, bool planeGiven);

}  // namespace run
