// The vector lockstep against the x87 step, lane by lane and step by step: every stored
// coordinate to the bit, every position, and the step at which a lane fails. The cases reach
// the vector's boundaries: lanes it cannot settle, points outside its range, pixel products
// past 2^51 and past the x87 truncation, wrapping offsets, each plane and views.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "render/engine/params.h"
#include "render/engine/step_arithmetic.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "render/engine/view.h"
#include "render/engine/wide_lanes.h"

namespace {

using render::Plane;
using render::Point3;
using render::VectorUnit;
using render::step_arithmetic::Placement;

// Given by its bits, the value is one exact double and does not depend on how a decimal text is
// read.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});
// The largest number of steps asked of one IntegrateWideLanes call; longer runs carry their state
// from call to call.
constexpr int kBatch = 256;

// The steps are an upper limit, since a failing lane ends the run sooner. The view comes last with
// a default so that cases without one can omit it from their initializer.
struct WideCase {
    const char* name;
    render::ParamBlock params;
    double pixelScale;
    Plane plane;
    std::int32_t offsetLeft;
    std::int32_t offsetTop;
    std::vector<Point3> starts;  // a lane each
    int steps;
    std::optional<render::ViewAngles> view = std::nullopt;
};

render::StepSetup SetupOf(const WideCase& c) {
    render::StepSetup s;
    s.params = c.params;
    s.pixelScale = c.pixelScale;
    s.halfWidth = 320;
    s.halfHeight = 240;
    s.offsetLeft = c.offsetLeft;
    s.offsetTop = c.offsetTop;
    s.plane = c.plane;
    if (c.view) {
        s.viewRows = render::ViewRows(*c.view);
    }
    return s;
}

// The placement is a template argument of X87Step, so this switch turns the setup's run-time
// choice into one of four instances. The caller takes a true result as a failed step and then uses
// neither next nor position.
bool Failing(const render::StepSetup& s, const render::step_arithmetic::StepConstants& k,
             const Point3& p, Point3& next, gfx::Point& position) {
    using render::step_arithmetic::X87Step;
    switch (render::step_arithmetic::PlacementOf(s)) {
        case Placement::ZY:
            return X87Step<Placement::ZY>(s, k, p.x, p.y, p.z, next, position);
        case Placement::XZ:
            return X87Step<Placement::XZ>(s, k, p.x, p.y, p.z, next, position);
        case Placement::Turned:
            return X87Step<Placement::Turned>(s, k, p.x, p.y, p.z, next, position);
        default:
            return X87Step<Placement::XY>(s, k, p.x, p.y, p.z, next, position);
    }
}

// Completed counts whole steps, taken by all lanes together, so positions holds completed × lanes
// entries. Only the vector run fills redone; it stays 0 for the x87 run.
struct LockstepRun {
    int completed = 0;
    std::vector<gfx::Point> positions;  // [step × lanes + lane] of the completed steps
    std::vector<Point3> points;         // each lane's point after them
    std::int64_t redone = 0;
};

// The x87 lockstep, step by step: it ends before the first step in which any lane fails.
LockstepRun X87Lockstep(const WideCase& c) {
    const render::StepSetup s = SetupOf(c);
    const render::step_arithmetic::StepConstants k = render::step_arithmetic::ConstantsOf(s);
    LockstepRun run;
    run.points = c.starts;
    const std::size_t lanes = c.starts.size();
    for (; run.completed < c.steps; ++run.completed) {
        // The new points and positions are collected aside, so a step in which one lane fails can
        // be dropped for all of them. The run then keeps the points of the last step that every
        // lane completed, or the starts if the first step fails.
        std::vector<Point3> next(lanes);
        std::vector<gfx::Point> positions(lanes);
        bool failed = false;
        for (std::size_t l = 0; l < lanes; ++l) {
            // Failing stands to the left of ||, so each lane is stepped even after another has
            // failed. The outcome does not depend on it, as a failed step is discarded whole.
            failed = Failing(s, k, run.points[l], next[l], positions[l]) || failed;
        }
        if (failed) {
            break;
        }
        run.points = next;
        run.positions.insert(run.positions.end(), positions.begin(), positions.end());
    }
    return run;
}

// The vector lockstep in batches, as a bundle runs it; the spare lanes of a register repeat
// the first lane's point.
LockstepRun WideLockstep(const WideCase& c, VectorUnit unit) {
    const render::StepSetup s = SetupOf(c);
    const int lanes = static_cast<int>(c.starts.size());
    // The division rounds up, so a partly filled register counts as one: if a register held 4
    // lanes, 6 lanes would need (6 + 3) / 4 = 2 registers and a stride of 8.
    const int registers = (lanes + render::kWideRegisterLanes - 1) / render::kWideRegisterLanes;
    const int stride = registers * render::kWideRegisterLanes;
    render::WideLanes state;
    for (int l = 0; l < stride; ++l) {
        // A spare lane that copies the first one computes the same values, so it cannot end the
        // lockstep at a step where no real lane fails.
        const Point3& p = c.starts[static_cast<std::size_t>(l < lanes ? l : 0)];
        state.x[l] = p.x;
        state.y[l] = p.y;
        state.z[l] = p.z;
    }
    LockstepRun run;
    std::vector<gfx::Point> batch(static_cast<std::size_t>(kBatch * stride));
    while (run.completed < c.steps) {
        // The last batch takes what is left: 3000 steps are 11 batches of 256, which make 2816,
        // and one of 184.
        const int count = std::min(kBatch, c.steps - run.completed);
        const render::WideBatch done =
            render::IntegrateWideLanes(s, state, registers, batch.data(), count, unit);
        for (int k = 0; k < done.completed; ++k) {
            // Rows in the batch are stride entries long, but only the real lanes are copied, which
            // gives positions the same layout as in the x87 run.
            for (int l = 0; l < lanes; ++l) {
                run.positions.push_back(batch[static_cast<std::size_t>(k * stride + l)]);
            }
        }
        run.completed += done.completed;
        run.redone += done.laneSteps;
        // A batch shorter than asked for means that a lane failed. Leaving here is necessary,
        // because trying again could complete 0 steps each time and the loop would not end.
        if (done.completed < count) {
            break;
        }
    }
    for (int l = 0; l < lanes; ++l) {
        // The state is updated in place by every batch, so the points are read only after the last
        // one.
        run.points.push_back({state.x[l], state.y[l], state.z[l]});
    }
    return run;
}

std::vector<Point3> BundleStarts(int lanes) {
    std::vector<Point3> starts;
    for (int k = 1; k <= lanes; ++k) {
        starts.push_back(render::TrajectoryStart(k));
    }
    return starts;
}

// A processor with AVX-512 is given both units, so the AVX2 path is exercised there as well. The
// list is empty when there is no vector unit.
std::vector<VectorUnit> UnitsOfThisProcessor() {
    switch (render::ProcessorVectorUnit()) {
        case VectorUnit::Avx512:
            return {VectorUnit::Avx2, VectorUnit::Avx512};
        case VectorUnit::Avx2:
            return {VectorUnit::Avx2};
        case VectorUnit::None:
            break;
    }
    return {};
}

std::string UnitName(VectorUnit unit) {
    return unit == VectorUnit::Avx512 ? "AVX-512" : "AVX2";
}

// The order of the checks matters: equal step counts and sizes come first, so the loops can index
// both runs. Positions are compared before the points, and the first difference stops the check
// and names its step and lane. The final points are compared by their bits, which also tells -0
// from 0 and lets a NaN equal the same NaN, neither of which == would do.
void ExpectSameLockstep(const WideCase& c, const LockstepRun& wide, const LockstepRun& x87) {
    ASSERT_EQ(wide.completed, x87.completed) << "the step at which a lane fails";
    ASSERT_EQ(wide.positions.size(), x87.positions.size());
    for (std::size_t i = 0; i < x87.positions.size(); ++i) {
        ASSERT_EQ(wide.positions[i], x87.positions[i])
            << "step " << i / c.starts.size() << ", lane " << i % c.starts.size();
    }
    for (std::size_t l = 0; l < c.starts.size(); ++l) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(wide.points[l].x),
                  std::bit_cast<std::uint64_t>(x87.points[l].x))
            << "lane " << l;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(wide.points[l].y),
                  std::bit_cast<std::uint64_t>(x87.points[l].y))
            << "lane " << l;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(wide.points[l].z),
                  std::bit_cast<std::uint64_t>(x87.points[l].z))
            << "lane " << l;
    }
}

// The last field, the count, is 0 because both lockstep loops take their number of steps from the
// case.
const render::ParamBlock kDefault{10.0, 28.0, kFieldC, 0};

TEST(WideLanes, EveryStepEqualsTheX87StepToTheBit) {
    // The scales are chosen against coordinates of the attractor's size. For a coordinate of 27, a
    // scale of 1e9 gives 2.7e10, past 2^31 (about 2.1e9), and 2e14 gives 5.4e15, past 2^51 (about
    // 2.25e15). Lane counts such as 3, 5, 6 and 7 leave spare lanes to be filled.
    const std::vector<WideCase> cases = {
        {"eight bundle starts, x-y", kDefault, 10.0, Plane::XY, 0, 0, BundleStarts(8), 60000},
        {"three lanes in one register, z-y", kDefault, 10.0, Plane::ZY, 0, 0, BundleStarts(3),
         30000},
        {"six lanes, x-z, fractional scale", kDefault, 3.7, Plane::XZ, -17, 9, BundleStarts(6),
         30000},
        {"offsets that wrap the 32-bit sums", kDefault, 10.0, Plane::XY,
         std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(),
         BundleStarts(8), 5000},
        {"pixel products past 2^31 wrap in the low 32 bits", kDefault, 1e9, Plane::XY, 0, 0,
         BundleStarts(8), 5000},
        {"pixel products past 2^51 are left to the x87 step", kDefault, 2e14, Plane::ZY, 0, 0,
         BundleStarts(4), 3000},
        {"a negative scale", kDefault, -25.0, Plane::XY, 5, 5, BundleStarts(5), 10000},
        {"zero b and c", {10.0, 0.0, 0.0, 0}, 10.0, Plane::XY, 0, 0, BundleStarts(8), 3000},
        {"other parameters", {16.0, 45.92, 4.0, 0}, 7.0, Plane::XZ, 0, 0, BundleStarts(7), 30000},
        {"points outside the vector's range, tiny and huge",
         kDefault,
         10.0,
         Plane::XY,
         0,
         0,
         {{1e-250, 0, 0}, {0.1, 1e-70, -1e-70}, {3e61, 1e-3, 2.0}, {0.1, 0, 0}},
         2000},
        {"a view", kDefault, 10.0, Plane::XY, 7, -3, BundleStarts(8), 40000,
         render::ViewAngles{30, 60, 10}},
        {"quarter turns, whose rows are zeros and ones", kDefault, 10.0, Plane::XY, 0, 0,
         BundleStarts(5), 20000, render::ViewAngles{90, 0, -90}},
        {"a view of large pixel products", kDefault, 1e13, Plane::XY, 0, 0, BundleStarts(4), 5000,
         render::ViewAngles{-45, 20, 200}},
    };
    const std::vector<VectorUnit> units = UnitsOfThisProcessor();
    if (units.empty()) {
        GTEST_SKIP() << "this processor has neither AVX2 with FMA nor AVX-512";
    }
    std::int64_t redone = 0;
    for (const WideCase& c : cases) {
        // Each case must be one that the vector code accepts, since WideLockstep calls it without
        // asking.
        ASSERT_TRUE(render::WideLanesServe(SetupOf(c))) << c.name;
        // The x87 run does not depend on the vector unit, so one run per case serves as the
        // reference for all units.
        const LockstepRun x87 = X87Lockstep(c);
        for (const VectorUnit unit : units) {
            SCOPED_TRACE(std::string(c.name) + ", " + UnitName(unit));
            const LockstepRun wide = WideLockstep(c, unit);
            ExpectSameLockstep(c, wide, x87);
            redone += wide.redone;
        }
    }
    // The cases above go through both paths: most steps settled by the vector, some redone.
    EXPECT_GT(redone, 0);
}

// These runs must stop early, and at the same step in both versions. With a scale of 4e17 a
// product reaches 2^63, about 9.22e18, once a coordinate's size is about 23.06. In the last case
// only the third lane starts at huge values, yet the other four must stop with it and keep their
// points from the last common step.
TEST(WideLanes, ALaneThatFailsEndsTheLockstepAtTheX87Step) {
    const std::vector<WideCase> cases = {
        {"an unstable time step overflows",
         {1000.0, 28.0, kFieldC, 0},
         10.0,
         Plane::XY,
         0,
         0,
         BundleStarts(8),
         5000},
        {"a pixel product reaches 2^63", kDefault, 4e17, Plane::XY, 0, 0, BundleStarts(4), 5000},
        {"one lane of several diverges",
         kDefault,
         10.0,
         Plane::ZY,
         0,
         0,
         {{0.1, 0, 0}, {0.2, 0, 0}, {1e150, -1e150, 1e150}, {0.3, 0, 0}, {0.4, 0, 0}},
         5000},
    };
    // With no vector unit the list is empty and the body does not run.
    for (const VectorUnit unit : UnitsOfThisProcessor()) {
        for (const WideCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + UnitName(unit));
            const LockstepRun x87 = X87Lockstep(c);
            // Two runs that both reached the full number of steps would also compare equal, so the
            // reference run has to be seen to stop early.
            ASSERT_LT(x87.completed, c.steps) << "the case must fail";
            ExpectSameLockstep(c, WideLockstep(c, unit), x87);
        }
    }
}

TEST(WideLanes, ServesOnlyConstantsAndViewsInItsRange) {
    if (render::ProcessorVectorUnit() == VectorUnit::None) {
        GTEST_SKIP() << "this processor has neither AVX2 with FMA nor AVX-512";
    }
    // The starts are empty and the steps 0 because only the setup is examined and nothing is
    // integrated.
    WideCase c{"", kDefault, 10.0, Plane::XY, 0, 0, {}, 0};
    EXPECT_TRUE(render::WideLanesServe(SetupOf(c)));
    render::StepSetup turned = SetupOf(c);
    turned.viewRows = render::ViewRows({10, 20, 30});
    EXPECT_TRUE(render::WideLanesServe(turned));
    (*turned.viewRows)[4] = 1e-250L;
    EXPECT_FALSE(render::WideLanesServe(turned)) << "a row outside the range";
    // Both ends of the range are tried, very large and very small. Zero is a separate matter: the
    // case "zero b and c" above is served, while a tiny nonzero b is refused here.
    for (const double b : {1e300, 1e-300}) {
        c.params.b = b;
        EXPECT_FALSE(render::WideLanesServe(SetupOf(c))) << b;
    }
    // The case is changed in place, so b is put back first; otherwise the refusal below could come
    // from b and not from the infinite scale.
    c.params.b = 28.0;
    c.pixelScale = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(render::WideLanesServe(SetupOf(c)));
}

}  // namespace
