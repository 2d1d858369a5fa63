#include "render/attractor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

using Extended = long double;

// A truncation into a signed 64-bit integer is an invalid operation from this magnitude on.
constexpr Extended kTruncationLimit = 0x1p63L;

// Steps are integrated in batches into a small buffer of positions and plotted afterwards:
// keeping the x87 arithmetic apart from the scattered pixel stores roughly halves the cost of
// a step. Failures are only noted in the batch loop and raised once its steps are drawn.
constexpr int kBatchSize = 1024;

enum class StepFailure { None, Overflow, InvalidOp };

struct BatchResult {
    int completed = 0;
    StepFailure failure = StepFailure::None;
};

[[noreturn]] void Raise(StepFailure failure) {
    if (failure == StepFailure::Overflow) {
        throw rtl::EOverflow(std::string(rtl::kFloatingPointOverflow));
    }
    throw rtl::EInvalidOp(std::string(rtl::kInvalidFloatingPointOperation));
}

// 32-bit sums wrap, as the pixel arithmetic always has.
inline std::int32_t WrappingSum(std::int32_t a, std::int32_t b, std::int32_t c) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                                     static_cast<std::uint32_t>(c));
}

// The low 32 bits of the truncated product; the caller has checked its range.
inline std::int32_t TruncatedLow32(Extended product) noexcept {
    const auto wide = static_cast<std::int64_t>(product);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

inline bool Truncatable(Extended product) noexcept {
    return std::fabs(product) < kTruncationLimit;  // false for NaN too
}

// The point's place in the image for the plane, or false for a plane index that has none.
template <int PlaneIndex>
inline bool Project(const StepSetup& s, std::int32_t px, std::int32_t py, std::int32_t pz,
                    gfx::Point& p) noexcept {
    if constexpr (PlaneIndex == 0) {
        p = {WrappingSum(s.halfWidth, px, s.offsetLeft),
             WrappingSum(s.halfHeight, py, s.offsetTop)};
    } else if constexpr (PlaneIndex == 1) {
        p = {WrappingSum(0, pz, s.offsetLeft), WrappingSum(s.halfHeight, py, s.offsetTop)};
    } else if constexpr (PlaneIndex == 2) {
        p = {WrappingSum(s.halfWidth, px, s.offsetLeft), WrappingSum(0, pz, s.offsetTop)};
    }
    return PlaneIndex >= 0;
}

// Stores the three coordinates in order, stopping at the first that overflows, so that
// NextPoint holds what the failing step had stored.
bool StoreCoordinates(Extended x, Extended y, Extended z, Point3& next) noexcept {
    next.x = static_cast<double>(x);
    if (std::isinf(next.x)) {
        return false;
    }
    next.y = static_cast<double>(y);
    if (std::isinf(next.y)) {
        return false;
    }
    next.z = static_cast<double>(z);
    return !std::isinf(next.z);
}

// The smallest magnitude that rounds to infinity when stored to a double: 2^1024 - 2^970,
// halfway between the largest double and 2^1024 (a tie, which rounds to the even 2^1024).
constexpr Extended kStoreOverflow = 0x1p1024L - 0x1p970L;

// The hot loop. The point lives in locals, and both failure checks are done on the extended
// values with one branch each; the rare failing step is redone by StoreCoordinates so that
// NextPoint ends exactly as the step left it.
template <int PlaneIndex>
BatchResult IntegrateBatch(const StepSetup& s, Point3& current, Point3& next, gfx::Point* out,
                           bool* placed, int count) noexcept {
    const Extended ts = TimeStep;
    const Extended tsa = ts * Extended{s.params.a};
    const Extended b = s.params.b;
    const Extended c = s.params.c;
    const Extended scale = s.pixelScale;
    double cx = current.x;
    double cy = current.y;
    double cz = current.z;
    BatchResult result;
    int k = 0;
    for (; k < count; ++k) {
        const Extended x0 = cx;
        const Extended y0 = cy;
        const Extended z0 = cz;
        const Extended x1 = (tsa * (y0 - x0)) + x0;
        const Extended y1 = ((((b - z0) * x0) - y0) * ts) + y0;
        const Extended z1 = (((x0 * y0) - (c * z0)) * ts) + z0;
        if (!((std::fabs(x1) < kStoreOverflow) & (std::fabs(y1) < kStoreOverflow) &
              (std::fabs(z1) < kStoreOverflow))) {
            StoreCoordinates(x1, y1, z1, next);
            result.failure = StepFailure::Overflow;
            break;
        }
        const double nx = static_cast<double>(x1);
        const double ny = static_cast<double>(y1);
        const double nz = static_cast<double>(z1);
        const Extended sx = Extended{nx} * scale;
        const Extended sy = Extended{ny} * scale;
        const Extended sz = Extended{nz} * scale;
        if (!(Truncatable(sx) & Truncatable(sy) & Truncatable(sz))) {
            next = {nx, ny, nz};
            result.failure = StepFailure::InvalidOp;
            break;
        }
        placed[k] = Project<PlaneIndex>(s, TruncatedLow32(sx), TruncatedLow32(sy),
                                        TruncatedLow32(sz), out[k]);
        cx = nx;
        cy = ny;
        cz = nz;
    }
    result.completed = k;
    current = {cx, cy, cz};
    if (result.failure == StepFailure::None && k > 0) {
        next = current;
    }
    return result;
}

BatchResult IntegrateBatchOnPlane(const StepSetup& s, Point3& current, Point3& next,
                                  gfx::Point* out, bool* placed, int count) noexcept {
    switch (s.plane) {
        case 0:
            return IntegrateBatch<0>(s, current, next, out, placed, count);
        case 1:
            return IntegrateBatch<1>(s, current, next, out, placed, count);
        case 2:
            return IntegrateBatch<2>(s, current, next, out, placed, count);
        default:
            return IntegrateBatch<-1>(s, current, next, out, placed, count);
    }
}

}  // namespace

Point3 EulerStep(const Point3& p, const ParamBlock& params) {
    const Extended ts = TimeStep;
    const Extended x0 = p.x;
    const Extended y0 = p.y;
    const Extended z0 = p.z;
    Point3 next;
    const bool stored = StoreCoordinates(((ts * Extended{params.a}) * (y0 - x0)) + x0,
                                         ((((Extended{params.b} - z0) * x0) - y0) * ts) + y0,
                                         (((x0 * y0) - (Extended{params.c} * z0)) * ts) + z0, next);
    if (!stored) {
        Raise(StepFailure::Overflow);
    }
    return next;
}

std::int32_t ScaledPixel(double value, double scale) {
    const Extended product = Extended{value} * Extended{scale};
    if (!Truncatable(product)) {
        Raise(StepFailure::InvalidOp);
    }
    return TruncatedLow32(product);
}

AttractorRun::AttractorRun(const StepSetup& setup, gfx::Canvas& canvas) noexcept
    : setup_(setup), canvas_(&canvas) {}

void AttractorRun::RunUntil(std::int32_t end) {
    std::array<gfx::Point, kBatchSize> positions;
    std::array<bool, kBatchSize> placed;
    gfx::Bitmap& image = canvas_->Target();
    const std::uint32_t dotPixel = gfx::PixelOf(canvas_->PenColour());
    while (i_ < end) {
        const int count =
            static_cast<int>(std::min<std::int64_t>(kBatchSize, std::int64_t{end} - i_));
        const BatchResult batch =
            IntegrateBatchOnPlane(setup_, current_, next_, positions.data(), placed.data(), count);
        for (int k = 0; k < batch.completed; ++k, ++i_) {
            if (!placed[k]) {
                continue;
            }
            const gfx::Point p = positions[k];
            if (!started_) {
                canvas_->MoveTo(p.x, p.y);
            }
            if (i_ < TransientSteps) {
                continue;
            }
            started_ = true;
            if (!setup_.dots) {
                canvas_->LineTo(p.x, p.y);
            } else if (image.Contains(p.x, p.y)) {
                image.Row(p.y)[p.x] = dotPixel;
            }
        }
        if (batch.failure != StepFailure::None) {
            Raise(batch.failure);
        }
    }
}

void DrawAttractor(std::unique_ptr<gfx::Bitmap>& renderBitmap, gfx::Rect& renderRect,
                   std::int32_t clientWidth, std::int32_t clientHeight, const RenderInputs& inputs,
                   WorkingValues& values, bool& imageMade) {
    StepSetup setup;
    setup.halfHeight = clientHeight / 2;
    setup.halfWidth = clientWidth / 2;
    values.PixelScale = rtl::StoreDouble(Extended{ScaleBase} * Extended{values.PixelScale});

    renderBitmap = std::make_unique<gfx::Bitmap>(clientWidth, clientHeight);
    renderRect = {0, 0, renderBitmap->Width(), renderBitmap->Height()};
    imageMade = true;

    gfx::Canvas canvas(*renderBitmap);
    canvas.SetBrushColour(inputs.background);
    canvas.FillRect(renderRect);
    canvas.SetBrushColour(inputs.foreground);
    canvas.SetPenColour(inputs.foreground);
    canvas.SetPenWidth(inputs.thickness);
    if (inputs.failed) {
        return;
    }

    setup.params = values.WorkingParams;
    setup.pixelScale = values.PixelScale;
    setup.offsetLeft = values.OffsetLeft;
    setup.offsetTop = values.OffsetTop;
    setup.plane = inputs.plane;
    setup.dots = inputs.dots;
    AttractorRun run(setup, canvas);
    run.RunUntil(values.WorkingParams.Count);
}

}  // namespace render
