// The maxima of z and the crossings of a plane of every trajectory as data files (--maxima,
// --crossings): one row per event, in the order of the trajectories and then of the steps.
#pragma once

#include <span>

#include "files/byte_sink.h"
#include "render/engine/map_events.h"

namespace render {

enum class EventKind { Maxima, Crossings };

// "step,x,y,z" (with a first column "trajectory," when there are several trajectories), the
// step and trajectory as integers, each coordinate in its shortest text that reads back to the
// same double, "." as the decimal point, lines ended by "\n".
void WriteEventsCsv(std::span<const TrajectoryEvents> events, EventKind kind, const ByteSink& sink);

// The same rows as a C-order array of little-endian doubles ('<f8'), shape (rows, 4) or
// (rows, 5) with the trajectory; steps and trajectory numbers are exact as doubles.
void WriteEventsNpy(std::span<const TrajectoryEvents> events, EventKind kind, const ByteSink& sink);

}  // namespace render
