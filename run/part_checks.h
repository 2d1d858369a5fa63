// The checks of --part and --join once every option is read: what a part may count and where
// it goes, and which options may go with a join (those that only colour the counts).
#pragma once

#include <set>
#include <string_view>

#include "run/settings/run_options.h"

namespace run {

// The settings that only colour the counts: --join takes them, and the picture records them.
bool ColoursOnly(std::string_view name);

// With --part: refuses an animation, dots and lines, --counts, --points, an output that is not
// NAME.npz (unless the run makes its counts in place of files, `made`), counts too large for
// an .npz, and more parts than the picture has trajectories. Raises UsageError.
void CheckPart(const RunOptions& options, bool made);

// With --join: refuses a part named "", --part, a video, an SVG, OBJ or PLY output, and every
// option `given` that would change the counts. Raises UsageError.
void CheckJoin(const RunOptions& options, const std::set<std::string_view>& given);

}  // namespace run
