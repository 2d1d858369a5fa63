// --max-memory over everything a run allocates, checked before any work: the render's buffers
// (render::RenderMemoryOf) and the writers' (PNG compression, the BMP bands, the copy of a
// finished temporary). Code, stacks and the writers' fixed buffers are not counted: the peak
// resident memory stays within the limit plus kUncountedBytes.
#pragma once

#include <cstdint>
#include <string>

#include "render/engine/render.h"
#include "run/settings/run_options.h"

namespace run {

inline constexpr std::uint64_t kUncountedBytes = std::uint64_t{64} << 20;

// The bytes a picture made from `request` takes, or an animation whose frames are made from
// it on AnimationThreads(options) threads.
std::uint64_t RunMemory(const RunOptions& options, const render::RenderRequest& request);

// "--max-memory: ..." naming what needs more than the limit; empty when the run fits.
std::string MemoryProblem(const RunOptions& options, const render::RenderRequest& request);

}  // namespace run
