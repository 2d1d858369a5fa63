// quivvel-render --frames: an animation whose settings move from frame to frame (--sweep),
// rendered a frame per thread and written as numbered pictures or as one video.
#pragma once

#include <atomic>
#include <cstdint>

#include "render/engine/render.h"
#include "run/option_reader.h"
#include "run/run_environment.h"

namespace run {

// The frames an animation's options describe.
class AnimationFrames {
  public:
    explicit AnimationFrames(const RunOptions& options) : options_(options) {}

    // The settings frame `frame` is drawn and recorded with.
    RenderSettings SettingsOf(std::int32_t frame) const;

    // The render of those settings on the calling thread alone, stopped between chunks of steps
    // once `stop` is set. A field that does not convert raises SettingError, a pixel scale that
    // overflows EOverflow (see ReadSettings).
    render::RenderResult Render(const RenderSettings& settings,
                                const std::atomic<bool>& stop) const;

  private:
    const RunOptions& options_;
};

// How many frames are rendered at once: the threads asked for (ThreadsOf), no more than there
// are frames, and for density pictures no more than --max-memory holds the counters of.
std::int32_t AnimationThreads(const RunOptions& options);

// Renders frames first to last of the range on AnimationThreads threads and writes them; the
// exit status. Messages and the progress bar (counting frames) go to env.err; Ctrl+C stops
// the workers between chunks of steps.
int RunAnimation(const RunOptions& options, const RunEnvironment& env);

}  // namespace run
