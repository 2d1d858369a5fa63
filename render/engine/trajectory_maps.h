// The maps of the Lorenz system: each trajectory of a request stepped on its own, as its render
// steps it, and its maxima of z and crossings of a plane found in its drawn steps. A map
// picture counts the pairs of successive maxima, a section picture the crossings; either may
// keep the events of every trajectory, and so may a picture of any other type.
#pragma once

#include "render/engine/framing.h"
#include "render/engine/render.h"

namespace render {

// The counts of a DrawType::Map or Section picture (at the image's resolution, for S × S
// boxes with supersampling), the steps and the failure as Render reports them, and the events
// when the request keeps them; `events` only, with no counts, for a picture of another type.
// The trajectories run on up to request.threads threads; nothing depends on their number.
RenderResult CountMaps(const RenderRequest& request);

// The map's or section's points among each trajectory's first drawn steps, as MeasureExtent
// measures a picture of steps: across, and up measured downward as the image places it.
ExtentRun MeasureMapExtent(const RenderRequest& request, const KeepMeasuring& keepGoing);

}  // namespace render
