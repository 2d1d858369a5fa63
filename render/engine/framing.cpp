/*
 * Works out the scaling and offsets that centre a render in its image with a margin. MeasureExtent
 * repeats the render's own steps, for a limited number of drawn ones, and keeps the bounds of
 * where they land before scaling. FramingOf turns those bounds into a shortened scaling, then into
 * offsets that hold for that scaling. FitFraming runs the two in turn and gives nothing when a
 * step fails.
 */
#include "render/engine/framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "render/engine/read_inputs.h"
#include "render/engine/step_arithmetic.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "render/engine/trajectory_maps.h"
#include "render/engine/view.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

constexpr std::int32_t kStepsBetweenStopChecks = 1 << 14;

// Starts inside out, so the first point sets all four sides and bounds without a point keep left >
// right, which MeasureExtent tests for.
struct Bounds {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double top = std::numeric_limits<double>::infinity();
    double bottom = -std::numeric_limits<double>::infinity();

    void Add(double u, double v) noexcept {
        left = std::min(left, u);
        right = std::max(right, u);
        top = std::min(top, v);
        bottom = std::max(bottom, v);
    }
};

// What a step places, before scaling: a view's turned x and y, or the plane's two coordinates.
struct Placer {
    Plane plane = Plane::XY;
    std::optional<std::array<long double, 6>> rows;

    std::array<double, 2> operator()(const Point3& p) const noexcept {
        // A view takes precedence over the plane. Plane::None would fall to the default case
        // below, but MeasureExtent returns before it gets here.
        if (rows) {
            return TurnedPoint(p, *rows);
        }
        switch (plane) {
            case Plane::ZY:
                return {p.z, p.y};
            case Plane::XZ:
                return {p.x, p.z};
            default:
                return {p.x, p.y};
        }
    }
};

// Trajectory k's drawn steps, up to `drawn` of them; its failure, if a step fails first.
std::optional<RenderFailure> AddTrajectory(const Placer& place, const ParamBlock& params,
                                           std::int32_t k, std::int32_t steps, std::int32_t drawn,
                                           Bounds& bounds, const KeepMeasuring& keepGoing,
                                           bool& stopped) {
    // The render's own step; the pixel scale plays no part in the stored point.
    const step_arithmetic::StepConstants constants = step_arithmetic::ConstantsOf(params, 1.0);
    Point3 p = TrajectoryStart(k);
    // The transient steps are run but not measured, so they come on top of `drawn`; the sum is
    // taken in 64 bits so that it cannot overflow.
    const std::int32_t end = static_cast<std::int32_t>(
        std::min<std::int64_t>(steps, std::int64_t{TransientSteps} + drawn));
    for (std::int32_t i = 0; i < end; ++i) {
        // Step 0 is included, so a stop is noticed at the start of each trajectory, however short
        // it is.
        if (keepGoing && i % kStepsBetweenStopChecks == 0 && !keepGoing()) {
            stopped = true;
            return std::nullopt;
        }
        p = step_arithmetic::StoredStep(constants, p.x, p.y, p.z);
        // Tested in the transient too, since the render would fail there as well. The trajectory
        // number is left at 0 for the caller to fill in.
        if (step_arithmetic::IsInfinite(p.x) || step_arithmetic::IsInfinite(p.y) ||
            step_arithmetic::IsInfinite(p.z)) {
            return RenderFailure{RenderFailure::Kind::Overflow,
                                 std::string(rtl::kFloatingPointOverflow), i, 0};
        }
        if (i >= TransientSteps) {
            const auto [u, v] = place(p);
            bounds.Add(u, v);
        }
    }
    return std::nullopt;
}

// Down to three significant digits, never up, so that the margin is kept.
double ShortScaling(double scaling) {
    std::array<char, 64> text{};
    // Starts at the unit of the third digit: 0.0456789 has the unit 0.0001, floor gives 456 and
    // the result is 0.0456. Should rounding leave the text above `scaling`, the next round tries a
    // unit ten times coarser. `scaling` must be positive for the logarithm.
    for (double digits = std::floor(std::log10(scaling)) - 2;; digits += 1) {
        const double unit = std::pow(10.0, digits);
        std::snprintf(text.data(), text.size(), "%.3g", std::floor(scaling / unit) * unit);
        const double shortened = std::strtod(text.data(), nullptr);
        if (shortened <= scaling) {
            return shortened;
        }
    }
}

}  // namespace

// The zAcross and zDown flags are taken over only when this extent is empty, so both extents must
// come from the same plane or view.
void DrawnExtent::Merge(const DrawnExtent& other) noexcept {
    if (other.empty) {
        return;
    }
    if (empty) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    right = std::max(right, other.right);
    top = std::min(top, other.top);
    bottom = std::max(bottom, other.bottom);
}

ExtentRun MeasureExtent(const RenderRequest& request, const KeepMeasuring& keepGoing) {
    ExtentRun run;
    if (!request.view && request.plane == Plane::None) {
        return run;  // nothing is drawn
    }
    // These types draw maxima or crossings, not every stored point, so the bounds gathered below
    // would not be theirs.
    if (request.type == DrawType::Map || request.type == DrawType::Section) {
        return MeasureMapExtent(request, keepGoing);
    }
    Placer place{request.plane, std::nullopt};
    if (request.view) {
        place.rows = ViewRows(*request.view);
    }
    const std::int32_t trajectories =
        CountsPixels(request.type) ? std::max(request.trajectories, 1) : 1;
    const std::int32_t count = std::max(request.params.Count, 0);
    const std::int32_t looked = std::min(count, kFramingSteps);
    Bounds bounds;
    for (std::int32_t k = 1; k <= trajectories && !run.stopped; ++k) {
        // The full count gives the steps this trajectory really has, `looked` its share of the
        // drawn steps to measure; AddTrajectory stops at whichever ends first.
        run.failure =
            AddTrajectory(place, request.params, k, TrajectorySteps(count, trajectories, k),
                          TrajectorySteps(looked, trajectories, k), bounds, keepGoing, run.stopped);
        if (run.failure) {
            run.failure->trajectory = trajectories > 1 ? k : 0;
            return run;
        }
    }
    // Fails when no step was drawn, and when a difference overflows, as from -1e308 to 1e308; the
    // extent then stays as it was. A stopped run still reports the bounds it had reached.
    if (bounds.left <= bounds.right && bounds.top <= bounds.bottom &&
        std::isfinite(bounds.right - bounds.left) && std::isfinite(bounds.bottom - bounds.top)) {
        run.extent = {bounds.left,
                      bounds.right,
                      bounds.top,
                      bounds.bottom,
                      !request.view && request.plane == Plane::ZY,
                      !request.view && request.plane == Plane::XZ,
                      false};
    }
    return run;
}

std::optional<Framing> FramingOf(const DrawnExtent& extent, std::int32_t width, std::int32_t height,
                                 double margin) {
    if (extent.empty || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // The margin is a share of the shorter side and is the same in pixels all round: 800 x 600
    // with 0.05 leaves 740 x 540. From 0.5 on no room is left and the fit is refused below.
    const double free = 2 * margin * std::min(width, height);
    // A single point has no extent: it is framed as if it were a unit across.
    const double across = std::max(extent.right - extent.left, 1e-9);
    const double down = std::max(extent.bottom - extent.top, 1e-9);
    const double fit = std::min((width - free) / across, (height - free) / down) / ScaleBase;
    if (!std::isfinite(fit) || fit <= 0) {
        return std::nullopt;
    }
    Framing framing;
    framing.scaling = ShortScaling(fit);
    // The offsets must be worked out at the shortened scaling, as that is the one returned; at
    // `fit` the picture would sit off centre.
    const double pixelScale = RenderPixelScale(framing.scaling);
    // The render adds half the size (rounded down) to a coordinate measured from the centre.
    const double middleLeft = extent.zAcross ? width / 2.0 : width / 2.0 - width / 2;
    // A height of 601 gives 300.5 - 300 = 0.5, or the whole 300.5 where z runs down, since z gets
    // no half size added.
    const double middleTop = extent.zDown ? height / 2.0 : height / 2.0 - height / 2;
    // Brings the middle of the extent to the middle of the image: 10 to 30 at 10 pixels per unit
    // has its middle at 200, so a width of 800 needs an offset of -200.
    const double left = std::round(middleLeft - (extent.left + extent.right) / 2 * pixelScale);
    const double top = std::round(middleTop - (extent.top + extent.bottom) / 2 * pixelScale);
    constexpr double kMost = std::numeric_limits<std::int32_t>::max();
    // Must come before the casts, as converting a double outside the range of the integer is
    // undefined.
    if (std::fabs(left) > kMost || std::fabs(top) > kMost) {
        return std::nullopt;
    }
    framing.offsetLeft = static_cast<std::int32_t>(left);
    framing.offsetTop = static_cast<std::int32_t>(top);
    return framing;
}

std::optional<Framing> FitFraming(const RenderRequest& request) {
    const ExtentRun run = MeasureExtent(request);
    if (run.failure) {
        return std::nullopt;
    }
    return FramingOf(run.extent, request.width, request.height, kDefaultFramingMargin);
}

}  // namespace render
