#include "render/framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "render/read_inputs.h"
#include "render/trajectory.h"
#include "render/trajectory_bundle.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

// Where the run lies on the image's two axes, in the attractor's units.
struct Extent {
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
    bool Empty() const noexcept { return !(left <= right && top <= bottom); }
};

// The image coordinates a point is placed by, before scaling: the turned x and y of a view,
// or the plane's two coordinates.
std::array<double, 2> Placed(const StepSetup& setup, const Point3& p) {
    if (setup.viewRows) {
        return TurnedPoint(p, *setup.viewRows);
    }
    switch (setup.plane) {
        case Plane::ZY:
            return {p.z, p.y};
        case Plane::XZ:
            return {p.x, p.z};
        default:
            return {p.x, p.y};
    }
}

// The drawn steps of trajectory k, up to `drawn` of them or its end or a failing step.
void AddTrajectory(const StepSetup& setup, std::int32_t k, std::int32_t steps, std::int32_t drawn,
                   Extent& extent) {
    Point3 p = TrajectoryStart(k);
    const std::int32_t end = static_cast<std::int32_t>(
        std::min<std::int64_t>(steps, std::int64_t{TransientSteps} + drawn));
    for (std::int32_t i = 0; i < end; ++i) {
        try {
            p = EulerStep(p, setup.params);
        } catch (const rtl::Exception&) {
            return;
        }
        if (i >= TransientSteps) {
            const auto [u, v] = Placed(setup, p);
            if (!std::isfinite(u) || !std::isfinite(v)) {
                return;
            }
            extent.Add(u, v);
        }
    }
}

// Down to three significant digits, as a decimal reads back.
double ShortScaling(double scaling) {
    const double unit = std::pow(10.0, std::floor(std::log10(scaling)) - 2);
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.3g", std::floor(scaling / unit) * unit);
    return std::strtod(text.data(), nullptr);
}

}  // namespace

std::optional<Framing> FitFraming(const RenderRequest& request) {
    const StepSetup setup = StepSetupOf(request);
    if (setup.plane == Plane::None && !setup.viewRows) {
        return std::nullopt;
    }
    const std::int32_t trajectories =
        request.type == DrawType::Density ? std::max(request.trajectories, 1) : 1;
    const std::int32_t count = std::max(request.params.Count, 0);
    const std::int32_t looked = std::min(count, kFramingSteps);
    Extent extent;
    for (std::int32_t k = 1; k <= trajectories; ++k) {
        AddTrajectory(setup, k, TrajectorySteps(count, trajectories, k),
                      TrajectorySteps(looked, trajectories, k), extent);
    }
    if (extent.Empty()) {
        return std::nullopt;
    }
    const double room = 1 - 2 * kFramingMargin;
    const double across = std::max(extent.right - extent.left, 1e-9);
    const double down = std::max(extent.bottom - extent.top, 1e-9);
    const double fit =
        std::min(room * request.width / across, room * request.height / down) / ScaleBase;
    if (!std::isfinite(fit) || fit <= 0) {
        return std::nullopt;
    }
    Framing framing;
    framing.scaling = ShortScaling(fit);
    const double pixelScale = RenderPixelScale(framing.scaling);
    // The axis a plane places its z on starts at the image's edge, not its centre.
    const bool zAcross = !setup.viewRows && setup.plane == Plane::ZY;
    const bool zDown = !setup.viewRows && setup.plane == Plane::XZ;
    const double middleLeft =
        zAcross ? request.width / 2.0 : request.width / 2.0 - request.width / 2;
    const double middleTop =
        zDown ? request.height / 2.0 : request.height / 2.0 - request.height / 2;
    framing.offsetLeft = static_cast<std::int32_t>(
        std::lround(middleLeft - (extent.left + extent.right) / 2 * pixelScale));
    framing.offsetTop = static_cast<std::int32_t>(
        std::lround(middleTop - (extent.top + extent.bottom) / 2 * pixelScale));
    return framing;
}

}  // namespace render
