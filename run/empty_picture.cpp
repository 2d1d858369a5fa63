/*
 * Judges whether a finished render shows anything, starting with the cheapest evidence.
 * EmptyPictureText passes over a render that did not complete or ran no steps, then looks at the
 * number of drawn steps, and only then at counts or pixels. The helpers below it either word the
 * reason or scan for the first sign of a drawn step.
 */
#include "run/empty_picture.h"

#include <algorithm>
#include <cstdint>

#include "render/engine/params.h"
#include "render/look/tone_map.h"

namespace run {

namespace {

// Expects that no step was drawn and only chooses the reason. A count of 1 gives "the one step
// is", a count of 50 "all 50 steps are".
std::string NoStepDrawn(const render::RenderRequest& request) {
    const std::string transient = std::to_string(render::TransientSteps);
    if (request.params.Count <= 0) {
        return "no step was drawn: the count is " + std::to_string(request.params.Count);
    }
    if (render::CountsPixels(request.type) && request.trajectories > 1) {
        return "no step was drawn: every trajectory is inside its first " + transient +
               " steps, which are never drawn";
    }
    const std::string steps = request.params.Count == 1
                                  ? "the one step is"
                                  : "all " + std::to_string(request.params.Count) + " steps are";
    return "no step was drawn: " + steps + " inside the first " + transient +
           ", which are never drawn";
}

bool NothingCounted(const render::DensityCounts& counts) {
    // This is true of an empty list as well, so the caller first makes sure that counts are held.
    return std::all_of(counts.counts.begin(), counts.counts.end(),
                       [](std::uint32_t count) { return count == 0; });
}

// Stops at the first pixel that differs. An image without rows has none and gives true, so callers
// must rule out an empty image themselves.
bool OnlyWord(const gfx::Bitmap& image, gfx::PixelWord word) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const gfx::PixelWord* row = image.Row(y);
        if (std::any_of(row, row + image.Width(), [word](gfx::PixelWord p) { return p != word; })) {
            return false;
        }
    }
    return true;
}

bool OnlyBackground(const gfx::Bitmap& image, gfx::Colour background) {
    return OnlyWord(image, gfx::PixelOf(background));
}

// A density image without its counts: a pixel of no count is the background, and the pixel of
// the largest count has the level a count of 1 has beside a 0, so an image of the background
// throughout counted nothing, unless that level's colour is the background too.
bool DensityImageShowsNothing(const gfx::Bitmap& image, const render::ToneMapping& look) {
    render::DensityCounts probe(2, 1);
    probe.counts = {0, 1};
    const gfx::Bitmap probed = render::ToneMapImage(probe, look);
    const gfx::PixelWord nothing = probed.Row(0)[0];
    // When both probe pixels come out alike, the pixels cannot tell a count from none, and the
    // answer is false rather than a mistaken warning.
    return probed.Row(0)[1] != nothing && OnlyWord(image, nothing);
}

}  // namespace

std::optional<std::string> EmptyPictureText(const render::RenderResult& result,
                                            const render::RenderRequest& request) {
    if (result.status != render::RenderResult::Status::Completed || !request.runSteps) {
        return std::nullopt;
    }
    if (result.stepsDrawn == 0) {
        return NoStepDrawn(request);
    }
    const std::string outside = "no drawn step falls inside the picture";
    if (render::CountsPixels(request.type)) {
        // Counts are preferred because they do not depend on the colours. With neither counts nor
        // an image there is no evidence, and no warning is given.
        const bool nothing = !result.counts.counts.empty()
                                 ? NothingCounted(result.counts)
                                 : !result.image.Empty() &&
                                       DensityImageShowsNothing(result.image, request.density.look);
        return nothing ? std::optional(outside) : std::nullopt;
    }
    // Without a background an undrawn pixel is 0 whatever the colours.
    const bool undrawn = request.transparent ? OnlyWord(result.image, 0)
                                             : request.foreground != request.background &&
                                                   OnlyBackground(result.image, request.background);
    // The test for an empty image matters: OnlyWord finds nothing drawn in one, which would pass
    // for a blank picture.
    if (!result.image.Empty() && undrawn) {
        return outside;
    }
    return std::nullopt;
}

}  // namespace run
