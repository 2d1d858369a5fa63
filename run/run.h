// One run, from options read and checked to the outputs committed together: a picture, or an
// animation's frames. quivvel-render, the explorer's exports and the Python module all come
// here, each with its own streams, signal flag and progress display (run_environment.h).
#pragma once

#include "run/run_environment.h"
#include "run/settings/run_options.h"

namespace run {

// Runs options that OptionReader has checked: --fit first when asked, then the picture or the
// animation, its outputs committed together. The exit status; messages go to env.err.
int Run(RunOptions options, const RunEnvironment& env);

}  // namespace run
