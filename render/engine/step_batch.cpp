/*
 * Remembers the step at which the next batch must start; a batch that throws leaves this
 * unchanged.
 */
#include "render/engine/step_batch.h"

#include <stdexcept>
#include <string>

namespace render {

void BatchSequence::Check(const StepBatch& batch, bool needsPixels) {
    // The first batch may start at any step.
    if (nextStep_ && batch.firstStep != *nextStep_) {
        throw std::invalid_argument("step batches out of order: step " +
                                    std::to_string(batch.firstStep) + " follows step " +
                                    std::to_string(*nextStep_ - 1));
    }
    if (!batch.pixels.empty() && batch.pixels.size() != batch.points.size()) {
        throw std::invalid_argument("a step batch holds positions for only some of its steps");
    }
    if (needsPixels && batch.pixels.empty() && !batch.points.empty()) {
        throw std::invalid_argument("the steps have no positions in the image to write");
    }
    // A batch of 256 points from step 100 makes 356 the next start; the sum is 64-bit so it cannot
    // wrap near the largest step index.
    nextStep_ = std::int64_t{batch.firstStep} + static_cast<std::int64_t>(batch.points.size());
}

}  // namespace render
