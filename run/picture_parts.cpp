/*
 * Cuts the trajectories that get steps into consecutive ranges whose sizes differ by at most one;
 * PartProblem has to be asked before NarrowToPart, since more parts than trajectories would leave
 * some range empty.
 */
#include "run/picture_parts.h"

#include "render/engine/trajectory_bundle.h"

namespace run {

TrajectoryRange PartTrajectories(PicturePart part, std::int32_t trajectories) noexcept {
    // Widened first, as the index times the trajectories can pass 32 bits. Ten trajectories in
    // three parts give 1 to 3, 4 to 6 and 7 to 10.
    const std::int64_t k = trajectories;
    return {static_cast<std::int32_t>((part.index - 1) * k / part.parts + 1),
            static_cast<std::int32_t>(part.index * k / part.parts)};
}

std::int32_t PictureTrajectories(const render::RenderRequest& request) noexcept {
    // With runSteps off the count passed on is 0, whatever params.Count holds.
    return render::TrajectoriesWithSteps(request.runSteps ? request.params.Count : 0,
                                         request.trajectories);
}

std::string PartProblem(PicturePart part, const render::RenderRequest& request) {
    const std::int32_t trajectories = PictureTrajectories(request);
    if (part.parts <= trajectories) {
        return {};
    }
    const std::string k = std::to_string(trajectories);
    return "--part: " + std::to_string(part.index) + "/" + std::to_string(part.parts) +
           " asks for more parts than trajectories; at most " + k + " part" +
           (trajectories == 1 ? "" : "s") + ": the picture has " + k + " trajector" +
           (trajectories == 1 ? "y (raise --trajectories)" : "ies");
}

void NarrowToPart(render::RenderRequest& request, PicturePart part) {
    const std::int32_t trajectories = PictureTrajectories(request);
    // A picture of one trajectory has one part, the whole.
    if (trajectories <= 1) {
        return;
    }
    const TrajectoryRange range = PartTrajectories(part, trajectories);
    request.firstTrajectory = range.first;
    request.lastTrajectory = range.last;
}

}  // namespace run
