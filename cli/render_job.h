// One render of the attractor into a new image, run in chunks of steps so that it can show
// its progress and be stopped between them. It draws exactly what render::DrawAttractor
// draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cli/value_text.h"
#include "gfx/bitmap.h"
#include "render/params.h"
#include "render/read_inputs.h"

namespace cli {

struct RenderOutcome {
    enum class Status { Completed, Failed, Interrupted };
    Status status = Status::Completed;
    // The image as far as it was drawn; null when the render failed before making it.
    std::unique_ptr<gfx::Bitmap> image;
    std::string failure;           // the failure's message
    std::int32_t failedStep = -1;  // the step that failed, or -1 before the steps
};

// Told the steps done and the steps in all after every chunk; false stops the render.
using ChunkWatcher = std::function<bool(std::int64_t done, std::int64_t total)>;

// About 15 ms of steps, so a stop is felt at once and the watcher costs nothing.
inline constexpr std::int32_t kChunkSteps = 1 << 20;

// Steps 4 to 9 of a render at `size` from the values the reading step stored. Floating-point
// failures end it as Failed; a lack of memory for the image passes on as std::bad_alloc.
RenderOutcome RenderImage(const render::RenderInputs& inputs, render::WorkingValues& values,
                          ImageSize size, const ChunkWatcher& watcher,
                          std::int32_t chunkSteps = kChunkSteps);

}  // namespace cli
