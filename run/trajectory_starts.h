// Whether the starts of a density picture's trajectories lie where their steps stay finite.
// Trajectory k starts at x = 0.1 + 0.001 (k − 1): past some tens of thousands of them the
// starts lie so far out that the first swing of the forward-Euler steps grows without bound,
// and a run would fail after minutes of work. The starts are looked at before any work, so
// that such a run is refused at once with the number of trajectories that does work.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/engine/render.h"

namespace run {

// A start is stepped this far at most: a start that the attractor does not take in fails
// within its first few hundred steps (x = 84.8 at step 341 and x = 119.6 at step 204 with the
// default settings), and one that it takes in stays.
inline constexpr std::int32_t kStartProbeSteps = 2000;

// The first trajectory of `request` whose first steps (its own share of the Count, at most
// kStartProbeSteps) fail, with that failure; nothing when every start works. Starts that lie
// within the x-range trajectory 1 sweeps in its first kStartProbeSteps steps are taken to be
// on the attractor and are not stepped, so the usual numbers of trajectories cost nothing.
// The starts are stepped on the request's threads; `goOn` is asked on the calling thread between
// blocks of starts, and when it returns false the look ends with nothing found.
struct FailingStart {
    std::int32_t trajectory = 0;
    double x = 0;
    render::RenderFailure failure;
};
std::optional<FailingStart> FirstFailingStart(const render::RenderRequest& request,
                                              const std::function<bool()>& goOn);

// "--trajectories: ..." naming the first start that fails and the most trajectories that
// work; empty when every start works or the request has a single trajectory.
std::string StartsProblem(const render::RenderRequest& request, const std::function<bool()>& goOn);

}  // namespace run
