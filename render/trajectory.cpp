#include "render/trajectory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>

#include "render/step_arithmetic.h"
#include "render/view.h"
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

// Stores the three coordinates in order, stopping at the first that overflows, so that
// NextPoint holds what the failing step had stored.
bool StoreCoordinates(Extended x, Extended y, Extended z, Point3& next) noexcept {
    next.x = static_cast<double>(x);
    if (IsInfinite(next.x)) {
        return false;
    }
    next.y = static_cast<double>(y);
    if (IsInfinite(next.y)) {
        return false;
    }
    next.z = static_cast<double>(z);
    return !IsInfinite(next.z);
}

// One step from p into next, the way every step is computed; false when a stored coordinate
// overflowed (next then holds those stored before it).
bool StoreStep(Point3 p, const ParamBlock& params, Point3& next) noexcept {
    const Extended ts = TimeStep;
    const Extended x0 = p.x;
    const Extended y0 = p.y;
    const Extended z0 = p.z;
    return StoreCoordinates(((ts * Extended{params.a}) * (y0 - x0)) + x0,
                            ((((Extended{params.b} - z0) * x0) - y0) * ts) + y0,
                            (((x0 * y0) - (Extended{params.c} * z0)) * ts) + z0, next);
}

// The loop below keeps nothing of a step past its checks, so a failing step is found again by
// retracing the batch's completed steps from its first point; the arithmetic is the same, so
// are the values. NextPoint gets the coordinates stored up to the first infinite one, as the
// failing step itself leaves them.
StepFailure RetraceFailingStep(const ParamBlock& params, int completed, Point3& current,
                               Point3& next) noexcept {
    for (int k = 0; k < completed; ++k) {
        StoreStep(current, params, current);  // these steps were stored without overflow
    }
    // Stored without overflow, the step can only have failed in a truncation.
    return StoreStep(current, params, next) ? StepFailure::InvalidOp : StepFailure::Overflow;
}

// The hot loop. The point lives in locals; an overflow shows as an infinite stored coordinate
// and an invalid truncation as the indefinite integer, both tested with integer operations
// and one branch.
template <Placement ThePlacement, bool WithPoints>
BatchResult IntegrateBatch(const StepSetup& s, Point3& current, Point3& next, gfx::Point* out,
                           Point3* points, int count) noexcept {
    constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();
    const Extended ts = TimeStep;
    const Extended tsa = ts * Extended{s.params.a};
    const Extended b = s.params.b;
    const Extended c = s.params.c;
    const Extended scale = s.pixelScale;
    // The point is carried as extended values that hold doubles exactly: kept as doubles,
    // GCC pairs them in a vector register, and reloading them from that costs a stalled
    // store-to-load forwarding every step.
    Extended x0 = current.x;
    Extended y0 = current.y;
    Extended z0 = current.z;
    BatchResult result;
    int k = 0;
    for (; k < count; ++k) {
        const double nx = static_cast<double>((tsa * (y0 - x0)) + x0);
        const double ny = static_cast<double>(((((b - z0) * x0) - y0) * ts) + y0);
        const double nz = static_cast<double>((((x0 * y0) - (c * z0)) * ts) + z0);
        const std::int64_t px = TruncateOrIndefinite(Extended{nx} * scale);
        const std::int64_t py = TruncateOrIndefinite(Extended{ny} * scale);
        const std::int64_t pz = TruncateOrIndefinite(Extended{nz} * scale);
        if (AnyOf(IsInfinite(nx), IsInfinite(ny), IsInfinite(nz), px == kIndefinite,
                  py == kIndefinite, pz == kIndefinite)) {
            break;
        }
        if constexpr (ThePlacement == Placement::Turned) {
            // The stored coordinates are checked above as on a plane; the turned ones too.
            const std::array<double, 2> turned = TurnedPoint({nx, ny, nz}, *s.viewRows);
            const std::int64_t tx = TruncateOrIndefinite(Extended{turned[0]} * scale);
            const std::int64_t ty = TruncateOrIndefinite(Extended{turned[1]} * scale);
            if (AnyOf(tx == kIndefinite, ty == kIndefinite)) {
                break;
            }
            out[k] = Project<Placement::XY>(s, tx, ty, 0);
        } else if constexpr (ThePlacement != Placement::None) {
            out[k] = Project<ThePlacement>(s, px, py, pz);
        }
        if constexpr (WithPoints) {
            points[k] = {nx, ny, nz};
        }
        x0 = nx;
        y0 = ny;
        z0 = nz;
    }
    result.completed = k;
    if (k == count) {
        current = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(z0)};
        next = current;
        return result;
    }
    result.failure = RetraceFailingStep(s.params, k, current, next);
    return result;
}

template <bool WithPoints>
BatchResult IntegrateBatchPlaced(const StepSetup& s, Point3& current, Point3& next, gfx::Point* out,
                                 Point3* points, int count) noexcept {
    switch (PlacementOf(s)) {
        case Placement::XY:
            return IntegrateBatch<Placement::XY, WithPoints>(s, current, next, out, points, count);
        case Placement::ZY:
            return IntegrateBatch<Placement::ZY, WithPoints>(s, current, next, out, points, count);
        case Placement::XZ:
            return IntegrateBatch<Placement::XZ, WithPoints>(s, current, next, out, points, count);
        case Placement::Turned:
            return IntegrateBatch<Placement::Turned, WithPoints>(s, current, next, out, points,
                                                                 count);
        case Placement::None:
            break;
    }
    return IntegrateBatch<Placement::None, WithPoints>(s, current, next, out, points, count);
}

}  // namespace

Point3 EulerStep(const Point3& p, const ParamBlock& params) {
    Point3 next;
    if (!StoreStep(p, params, next)) {
        Raise(FailureAt(StepFailure::Overflow, -1));
    }
    return next;
}

std::int32_t ScaledPixel(double value, double scale) {
    const Extended product = Extended{value} * Extended{scale};
    if (!Truncatable(product)) {
        Raise(FailureAt(StepFailure::InvalidOp, -1));
    }
    return Low32(static_cast<std::int64_t>(product));
}

AttractorRun::AttractorRun(const StepSetup& setup, PositionSink& sink,
                           const StepObserver* observer) noexcept
    : setup_(setup),
      sink_(&sink),
      observer_(observer != nullptr && *observer ? observer : nullptr) {}

AttractorRun::AttractorRun(const StepSetup& setup, PositionSink& sink, const Point3& current,
                           std::int32_t stepIndex) noexcept
    : setup_(setup), sink_(&sink), observer_(nullptr), current_(current), i_(stepIndex) {}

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
                ? IntegrateBatchPlaced<true>(setup_, current_, next_, positions.data(),
                                             points.data(), count)
                : IntegrateBatchPlaced<false>(setup_, current_, next_, positions.data(), nullptr,
                                              count);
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
