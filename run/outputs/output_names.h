// Two outputs of one run that are one file would be written one over the other: found before
// any work.
#pragma once

#include <string>

#include "run/settings/run_options.h"

namespace run {

// "--counts: 'l.npy' is the same file as -o 'picture.png'" for the first two outputs (the
// picture, --counts, --points; an animation's first frame) that resolve to one file through
// the same path, a symbolic link or a hard link; empty when each is a file of its own.
std::string SameFileProblem(const RunOptions& options);

}  // namespace run
