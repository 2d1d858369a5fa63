// A density picture's trajectories split into parts (--part I/N): which trajectories a part
// counts, so that the parts' counts add up to the whole picture's.
#pragma once

#include <cstdint>
#include <string>

#include "render/engine/render.h"
#include "run/settings/run_options.h"

namespace run {

// Trajectories `first` to `last`, both included, counted from 1.
struct TrajectoryRange {
    std::int32_t first = 1;
    std::int32_t last = 1;
};

// Part I of N of K trajectories: floor((I - 1) K / N) + 1 to floor(I K / N), none left out
// and none twice.
TrajectoryRange PartTrajectories(PicturePart part, std::int32_t trajectories) noexcept;

// The trajectories of the picture of `request` that get steps.
std::int32_t PictureTrajectories(const render::RenderRequest& request) noexcept;

// "--part: at most K parts: ..." when the picture has fewer trajectories than parts; empty
// when the part can be counted.
std::string PartProblem(PicturePart part, const render::RenderRequest& request);

// Narrows the request to the part's trajectories, each keeping its start and its share of the
// steps.
void NarrowToPart(render::RenderRequest& request, PicturePart part);

}  // namespace run
