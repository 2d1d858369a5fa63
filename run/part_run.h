// --part I/N: one part of a density picture's trajectories counted and written as an .npz
// file, for --join to add up with the others (run/join_run.h).
#pragma once

#include "run/run_environment.h"
#include "run/settings/run_options.h"

namespace run {

// Counts the part that `options.part` names and writes it to options.output. A failing step
// is said as a whole run says it, and the part is written only with --keep-partial (recording
// the failure, which the join then reports). The exit status.
int RunPart(const RunOptions& options, const RunEnvironment& env);

}  // namespace run
