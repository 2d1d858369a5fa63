#include "render/engine/trajectory.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "render/engine/step_arithmetic.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

using namespace step_arithmetic;

// Steps are integrated in batches into a small buffer of positions and plotted afterwards:
// keeping the x87 arithmetic apart from the scattered pixel stores roughly halves the cost of
// a step. Failures are only noted in the batch loop and raised once its steps are drawn.
constexpr int kBatchSize = 1024;

enum class StepFailure { None, Overflow, InvalidOp };

struct BatchResult {
    int completed = 0;
    StepFailure failure = StepFailure::None;
};

RenderFailure FailureAt(StepFailure failure, std::int32_t step) {
    if (failure == StepFailure::Overflow) {
        return {RenderFailure::Kind::Overflow, std::string(rtl::kFloatingPointOverflow), step};
    }
    return {RenderFailure::Kind::InvalidOp, std::string(rtl::kInvalidFloatingPointOperation), step};
}

bool Overflowed(const Point3& p) noexcept {
    return AnyOf(IsInfinite(p.x), IsInfinite(p.y), IsInfinite(p.z));
}

// The loop below keeps nothing of a step past its checks, so a failing step is found again by
// retracing the batch's completed steps from its first point; the arithmetic is the same, so
// are the values.
StepFailure RetraceFailingStep(const StepConstants& k, int completed, Point3& current) noexcept {
    for (int step = 0; step < completed; ++step) {
        current = StoredStep(k, current.x, current.y, current.z);
    }
    // Stored without overflow, the step can only have failed in a truncation.
    return Overflowed(StoredStep(k, current.x, current.y, current.z)) ? StepFailure::Overflow
                                                                      : StepFailure::InvalidOp;
}

// The hot loop. The point lives in memory, in two places used in turn, so that each step reads
// the doubles the one before it stored; an overflow shows as an infinite stored coordinate and
// an invalid truncation as the indefinite integer, both tested with integer operations and one
// branch.
template <Placement ThePlacement, bool WithPoints, bool Floored>
BatchResult IntegrateBatch(const StepSetup& s, Point3& current, gfx::Point* out, Point3* points,
                           int count) noexcept {
    StepConstants constants = ConstantsOf(s);
    std::array<Point3, 2> turns{current, current};
    BatchResult result;
    int k = 0;
    for (; k < count; ++k) {
        ReadFromMemoryEachStep(constants);
        const Point3& from = turns[static_cast<unsigned>(k) & 1u];
        Point3& next = turns[(static_cast<unsigned>(k) & 1u) ^ 1u];
        if (X87Step<ThePlacement, Floored>(s, constants, from.x, from.y, from.z, next, out[k])) {
            break;
        }
        if constexpr (WithPoints) {
            points[k] = next;
        }
    }
    result.completed = k;
    if (k == count) {
        current = turns[static_cast<unsigned>(k) & 1u];
        return result;
    }
    result.failure = RetraceFailingStep(constants, k, current);
    return result;
}

template <bool WithPoints>
BatchResult IntegrateBatchPlaced(const StepSetup& s, Point3& current, gfx::Point* out,
                                 Point3* points, int count) noexcept {
    return WithStepKind<true>(PlacementOf(s), s.floorPixels, [&](auto placement, auto floored) {
        return IntegrateBatch<placement(), WithPoints, floored()>(s, current, out, points, count);
    });
}

}  // namespace

AttractorRun::AttractorRun(const StepSetup& setup, PositionSink& sink,
                           const StepObserver* observer) noexcept
    : setup_(setup),
      sink_(&sink),
      observer_(observer != nullptr && *observer ? observer : nullptr) {}

AttractorRun::AttractorRun(const StepSetup& setup, PositionSink& sink, const Point3& current,
                           std::int32_t stepIndex, const StepObserver* observer) noexcept
    : setup_(setup),
      sink_(&sink),
      observer_(observer != nullptr && *observer ? observer : nullptr),
      current_(current),
      i_(stepIndex) {}

// Steps 0 to 100 only move the pen; step 101 moves it to its own point and draws there, and
// every later step draws from the previous point to its own.
std::optional<RenderFailure> AttractorRun::RunUntil(std::int32_t end) {
    std::array<gfx::Point, kBatchSize> positions;
    std::array<Point3, kBatchSize> points;
    const bool placed = setup_.plane != Plane::None || setup_.viewRows.has_value();
    while (i_ < end) {
        const int count =
            static_cast<int>(std::min<std::int64_t>(kBatchSize, std::int64_t{end} - i_));
        const BatchResult batch =
            observer_ != nullptr
                ? IntegrateBatchPlaced<true>(setup_, current_, positions.data(), points.data(),
                                             count)
                : IntegrateBatchPlaced<false>(setup_, current_, positions.data(), nullptr, count);
        int first = 0;  // the first position of the batch that is drawn
        if (!started_ && placed) {
            const int undrawn = static_cast<int>(
                std::clamp<std::int64_t>(std::int64_t{TransientSteps} - i_, 0, batch.completed));
            const int moves = std::min(undrawn + 1, batch.completed);
            if (moves > 0) {
                sink_->MoveTo(positions[moves - 1]);
            }
            first = undrawn;
            started_ = undrawn < batch.completed;
        } else if (!placed) {
            first = batch.completed;
        }
        if (first < batch.completed) {
            sink_->Draw(std::span<const gfx::Point>(
                positions.data() + first, static_cast<std::size_t>(batch.completed - first)));
            drawn_ += batch.completed - first;
        }
        if (observer_ != nullptr && batch.completed > 0) {
            const auto completed = static_cast<std::size_t>(batch.completed);
            (*observer_)(StepBatch{i_, std::span<const Point3>(points.data(), completed),
                                   placed ? std::span<const gfx::Point>(positions.data(), completed)
                                          : std::span<const gfx::Point>(),
                                   placed ? static_cast<std::size_t>(first) : completed});
        }
        i_ += batch.completed;
        if (batch.failure != StepFailure::None) {
            return FailureAt(batch.failure, i_);
        }
    }
    return std::nullopt;
}

}  // namespace render
