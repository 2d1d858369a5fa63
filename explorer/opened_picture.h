// The settings of a picture opened in the explorer (File > Open, a file dropped on the window,
// the command line's argument), read and checked as quivvel-render --from FILE checks them
// before any work: the file's size and kind, a key recorded twice, the recorded decimal
// separator, the options together, the memory the picture needs, then whether its
// trajectories' starts can be stepped.
#pragma once

#include <cstdint>
#include <string>

#include "render/engine/render.h"
#include "run/settings/settings.h"
#include "run/settings/value_text.h"

namespace explorer {

// The name the checks give the picture's output; the explorer's copied line writes it too.
inline constexpr const char* kPictureOutput = "quivvel-explorer.png";

// "--max-memory: ..." as quivvel-render says it when a picture of `settings` drawn on `threads`
// threads needs more than its default limit; empty when it fits. The explorer draws nothing
// that the command line it copies would refuse for its memory.
// `request` is what the settings read as (run::ReadSettings).
std::string MemoryProblemOf(const run::RenderSettings& settings,
                            const render::RenderRequest& request, std::int32_t threads);

// The settings of a picture opened, and what they read as.
struct OpenedPicture {
    run::RenderSettings settings;
    render::RenderRequest request;
};

// The settings of the picture `path`, drawn at `size` (the picture area's) on `threads`
// threads. Throws run::UsageError with quivvel-render's message when that command line would
// refuse them, or rtl::EMathError when the scale overflows.
OpenedPicture OpenedSettings(const std::string& path, run::ImageSize size, std::int32_t threads);

}  // namespace explorer
