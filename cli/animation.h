// quivvel-render --frames: an animation whose settings move from frame to frame (--sweep),
// rendered a frame per thread and written as numbered pictures or as one video.
#pragma once

#include <atomic>
#include <cstdint>

#include "cli/parsing/options.h"
#include "cli/run.h"
#include "render/render.h"

namespace cli {

// The frames an animation's options describe.
class AnimationFrames {
  public:
    explicit AnimationFrames(const CliOptions& options) : options_(options) {}

    // The settings frame `frame` is drawn and recorded with.
    RenderSettings SettingsOf(std::int32_t frame) const;

    // The render of those settings on the calling thread alone, stopped between chunks of steps
    // once `stop` is set. A field that does not convert raises SettingError, a pixel scale that
    // overflows EOverflow (see ReadSettings).
    render::RenderResult Render(const RenderSettings& settings,
                                const std::atomic<bool>& stop) const;

  private:
    const CliOptions& options_;
};

// How many frames are rendered at once: the threads asked for (ThreadsOf), no more than there
// are frames, and for density pictures no more than --max-memory holds the counters of.
std::int32_t AnimationThreads(const CliOptions& options);

// Renders frames first to last of the range on AnimationThreads threads and writes them; the
// exit status. Messages and the progress bar (counting frames) go to env.err; Ctrl+C stops
// the workers between chunks of steps.
int RunAnimation(const CliOptions& options, const CliEnvironment& env);

}  // namespace cli
