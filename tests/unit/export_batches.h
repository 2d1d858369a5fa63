// The steps of a render as its observer sees them, kept so that the export writers' tests can
// feed them to a writer again (in batches of any size) and know what each row must hold.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "render/engine/params.h"
#include "render/engine/render.h"
#include "render/engine/step_batch.h"

namespace export_test {

struct RecordedSteps {
    std::vector<render::Point3> points;  // of steps 0, 1, ...
    std::vector<gfx::Point> pixels;      // the same length, or empty
    std::size_t firstDrawn = 0;          // the first drawn step; points.size() when none is
    std::size_t batches = 0;
    render::RenderResult result;
};

// Runs the render with an observer that copies every batch, checking that they follow each
// other.
inline RecordedSteps RecordRender(render::RenderRequest request) {
    RecordedSteps steps;
    bool drawnSeen = false;
    request.observer = [&](const render::StepBatch& batch) {
        if (batch.firstStep != static_cast<std::int32_t>(steps.points.size())) {
            throw std::logic_error("the render's batches skip steps");
        }
        if (!drawnSeen && batch.firstDrawn < batch.points.size()) {
            steps.firstDrawn = steps.points.size() + batch.firstDrawn;
            drawnSeen = true;
        }
        steps.points.insert(steps.points.end(), batch.points.begin(), batch.points.end());
        steps.pixels.insert(steps.pixels.end(), batch.pixels.begin(), batch.pixels.end());
        ++steps.batches;
    };
    steps.result = render::Render(request);
    if (!drawnSeen) {
        steps.firstDrawn = steps.points.size();
    }
    return steps;
}

// The recorded steps again, cut into batches of `batchSize` steps, each handed to `add`.
template <class Add>
void Replay(const RecordedSteps& steps, std::size_t batchSize, Add&& add) {
    const std::size_t n = steps.points.size();
    for (std::size_t start = 0; start < n; start += batchSize) {
        const std::size_t size = std::min(batchSize, n - start);
        render::StepBatch batch;
        batch.firstStep = static_cast<std::int32_t>(start);
        batch.points = std::span<const render::Point3>(steps.points).subspan(start, size);
        if (!steps.pixels.empty()) {
            batch.pixels = std::span<const gfx::Point>(steps.pixels).subspan(start, size);
        }
        batch.firstDrawn = std::clamp(steps.firstDrawn, start, start + size) - start;
        add(batch);
    }
}

// Hand-made steps for small fixtures: `transient` undrawn steps (placed far off), then the
// drawn positions given; each step's point is made up from its index so rows can be told apart.
inline RecordedSteps MadeSteps(std::size_t transient, const std::vector<gfx::Point>& drawn) {
    RecordedSteps steps;
    steps.pixels.assign(transient, gfx::Point{-70000, 90000});
    steps.pixels.insert(steps.pixels.end(), drawn.begin(), drawn.end());
    for (std::size_t i = 0; i < steps.pixels.size(); ++i) {
        const double d = static_cast<double>(i);
        steps.points.push_back({d + 0.25, -d, d * 1e-3});
    }
    steps.firstDrawn = transient;
    return steps;
}

inline std::uint64_t Bits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}

inline std::string AsText(const std::vector<char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace export_test
