#include "run/trajectory_starts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "render/engine/render.h"
#include "render/engine/trajectory_bundle.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "single_step.h"

namespace {

const double kFieldC = static_cast<double>(rtl::StrToFloat("2.66666666666667"));

render::RenderRequest DensityOf(std::int32_t count, std::int32_t trajectories) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, count};
    request.pixelScale = 10.0;
    request.width = 640;
    request.height = 480;
    request.type = render::DrawType::Density;
    request.trajectories = trajectories;
    return request;
}

// The step at which the trajectory from `start` first fails within `steps` steps, worked out
// one step at a time: the store of the point, then the three truncations.
std::optional<std::int32_t> FailingStepFrom(render::Point3 p, const render::ParamBlock& params,
                                            double pixelScale, std::int32_t steps) {
    for (std::int32_t i = 0; i < steps; ++i) {
        try {
            p = render::EulerStep(p, params);
            render::ScaledPixel(p.x, pixelScale);
            render::ScaledPixel(p.y, pixelScale);
            render::ScaledPixel(p.z, pixelScale);
        } catch (const rtl::EMathError&) {
            return i;
        }
    }
    return std::nullopt;
}

const auto kAlways = [] { return true; };

TEST(TrajectoryStarts, TheFirstStartThatFailsIsTheOneStepByStepFinds) {
    const render::RenderRequest request = DensityOf(100'000'000, 200'000);
    const std::optional<run::FailingStart> failing = run::FirstFailingStart(request, kAlways);
    ASSERT_TRUE(failing);
    const std::int32_t k = failing->trajectory;
    const std::int32_t steps = render::TrajectorySteps(100'000'000, 200'000, k);
    // The start named fails where it says, and the start before it runs its share.
    EXPECT_EQ(failing->x, render::TrajectoryStart(k).x);
    EXPECT_EQ(FailingStepFrom(render::TrajectoryStart(k), request.params, 10.0, steps),
              failing->failure.step);
    EXPECT_EQ(FailingStepFrom(render::TrajectoryStart(k - 1), request.params, 10.0, steps),
              std::nullopt);
    EXPECT_EQ(k, 84702);  // x = 84.801, as the trajectory failing in a long run showed
    // The starts are shared among threads; the one named is the lowest whatever their number.
    for (const std::int32_t threads : {2, 5}) {
        render::RenderRequest shared = request;
        shared.threads = threads;
        const std::optional<run::FailingStart> again = run::FirstFailingStart(shared, kAlways);
        ASSERT_TRUE(again) << threads;
        EXPECT_EQ(again->trajectory, k) << threads;
        EXPECT_EQ(again->failure.step, failing->failure.step) << threads;
    }
    EXPECT_EQ(run::StartsProblem(request, kAlways),
              "--trajectories: trajectory 84702 starts at x = 84.801, where its steps fail "
              "(step " +
                  std::to_string(failing->failure.step) + ": " + failing->failure.message +
                  "); at most 84701 trajectories work with these settings");
}

TEST(TrajectoryStarts, StartsThatWorkAreNotAProblem) {
    struct Case {
        const char* what;
        render::RenderRequest request;
    };
    render::RenderRequest dots = DensityOf(100'000'000, 200'000);
    dots.type = render::DrawType::Dots;
    render::RenderRequest noSteps = DensityOf(100'000'000, 200'000);
    noSteps.runSteps = false;
    const std::vector<Case> cases{
        {"a few trajectories", DensityOf(10'000'000, 16)},
        {"many, all on the attractor", DensityOf(10'000'000, 20'000)},
        {"one trajectory", DensityOf(10'000, 1)},
        // Each far start has too few steps to reach the step at which it would fail.
        {"far starts with a few steps each", DensityOf(200'000 * 10, 200'000)},
        {"not a density picture", dots},
        {"no steps run", noSteps},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run::StartsProblem(c.request, kAlways), "") << c.what;
    }
}

TEST(TrajectoryStarts, ALookThatIsStoppedFindsNothing) {
    int asked = 0;
    const auto stopAtOnce = [&asked] {
        ++asked;
        return false;
    };
    EXPECT_FALSE(run::FirstFailingStart(DensityOf(100'000'000, 200'000), stopAtOnce));
    EXPECT_EQ(asked, 1);
}

}  // namespace
