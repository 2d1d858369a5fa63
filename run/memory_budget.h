// --max-memory over everything a run allocates, checked before any work: the render's buffers
// (RenderMemoryOf, run/memory_use.h) and the writers' (PNG compression, the BMP bands, the copy
// of a finished temporary). Code, stacks and the writers' fixed buffers are not counted: the
// peak resident memory stays within the limit plus kUncountedBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/engine/render.h"
#include "run/settings/run_options.h"

namespace run {

inline constexpr std::uint64_t kUncountedBytes = std::uint64_t{64} << 20;

// Whether `need` bytes fit within --max-memory: every check of the limit asks this.
bool WithinMemoryLimit(const RunOptions& options, std::uint64_t need) noexcept;

// The bytes a picture made from `request` takes, or an animation whose frames are made from
// it on AnimationThreads(options) threads.
std::uint64_t RunMemory(const RunOptions& options, const render::RenderRequest& request);

// "--max-memory: ..." naming what needs more than the limit; empty when the run fits.
std::string MemoryProblem(const RunOptions& options, const render::RenderRequest& request);

// "--max-memory: the counters of ..." when a density picture's counters alone, a set for each
// thread, need more than the limit; empty otherwise. Known as soon as the options are read.
std::string CountersProblem(const RunOptions& options);

// The bytes of `rows` points of `columns` doubles each, as the points are kept in memory (the
// Python module's points()), to be checked by WithinMemoryLimit.
std::uint64_t PointsBytes(std::uint64_t rows, std::size_t columns) noexcept;

}  // namespace run
