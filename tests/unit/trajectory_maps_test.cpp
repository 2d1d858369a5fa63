// The maxima of z and the crossings of a plane, and the map and section pictures counted from
// them, against a plain loop of single steps (tests/support/single_step.h) over each
// trajectory's drawn points.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "render/engine/map_events.h"
#include "render/engine/render.h"
#include "render/engine/trajectory_bundle.h"
#include "render/engine/trajectory_maps.h"
#include "single_step.h"

namespace {

using render::Axis;
using render::CrossingWay;
using render::Point3;
using render::SectionPlane;

double On(Axis axis, const Point3& p) {
    return axis == Axis::X ? p.x : axis == Axis::Y ? p.y : p.z;
}

// Trajectory k's drawn stored points by single steps: point i is the one step i stored.
std::vector<Point3> DrawnPoints(std::int32_t count, std::int32_t trajectories, std::int32_t k) {
    // Trajectories are numbered from 1, so callers pass k in 1..trajectories, not a zero-based
    // index.
    Point3 p = render::TrajectoryStart(k);
    std::vector<Point3> drawn;
    // Each trajectory runs its own share of the count, so count, trajectories and k must match the
    // request that the result is compared with.
    const std::int32_t steps = render::TrajectorySteps(count, trajectories, k);
    for (std::int32_t i = 0; i < steps; ++i) {
        // The step uses DefaultParams, so these points can only stand against a render whose
        // parameters other than Count have the same values. The point advances through the
        // transient steps too; they are merely not kept. That makes drawn[0] the point of step
        // TransientSteps, which is why the functions below add TransientSteps to an index to get a
        // step.
        p = render::EulerStep(p, render::DefaultParams);
        if (i >= render::TransientSteps) {
            drawn.push_back(p);
        }
    }
    return drawn;
}

// A maximum needs a strict rise before it and no rise after it, so a level top yields one event:
// for z = 1, 2, 2, 1 the first 2 passes (1 < 2, 2 >= 2) and the second fails (2 < 2 is false). The
// first and last drawn points lack a neighbour and cannot be maxima. Writing the bound as n + 1 <
// size keeps an empty list from wrapping the unsigned size.
std::vector<render::MapEvent> MaximaByHand(const std::vector<Point3>& drawn) {
    std::vector<render::MapEvent> maxima;
    for (std::size_t n = 1; n + 1 < drawn.size(); ++n) {
        if (drawn[n - 1].z < drawn[n].z && drawn[n].z >= drawn[n + 1].z) {
            maxima.push_back({static_cast<std::int32_t>(n) + render::TransientSteps, drawn[n]});
        }
    }
    return maxima;
}

// The earlier point must lie strictly on one side of the plane and the later one on it or beyond.
// A point exactly on the plane is therefore counted once: with the plane at 27 and the way Up, 26,
// 27, 28 gives a crossing for the first pair and none for the second, since 27 < 27 is false.
std::vector<render::MapEvent> CrossingsByHand(const std::vector<Point3>& drawn,
                                              const SectionPlane& plane) {
    std::vector<render::MapEvent> crossings;
    for (std::size_t n = 1; n < drawn.size(); ++n) {
        const long double a = On(plane.axis, drawn[n - 1]);
        const long double b = On(plane.axis, drawn[n]);
        const long double v = plane.value;
        const bool up = a < v && v <= b;
        const bool down = a > v && v >= b;
        if (!(plane.way == CrossingWay::Up     ? up
              : plane.way == CrossingWay::Down ? down
                                               : up || down)) {
            continue;
        }
        // The divisor cannot be zero here, because a lies strictly to one side of v and b does
        // not. For the same reason t is above 0 and at most 1; from 26 to 28 with the plane at 27
        // it is 1 / 2. The work stays in long double and is rounded to double once per coordinate,
        // which matters because the events are compared exactly.
        const long double t = (v - a) / (b - a);
        const auto lerp = [t](double from, double to) {
            return static_cast<double>(from + t * (static_cast<long double>(to) - from));
        };
        // All three coordinates are interpolated alike, then the one along the plane's axis is
        // replaced by the plane's value, so rounding cannot leave the point slightly off the
        // plane.
        Point3 p{lerp(drawn[n - 1].x, drawn[n].x), lerp(drawn[n - 1].y, drawn[n].y),
                 lerp(drawn[n - 1].z, drawn[n].z)};
        (plane.axis == Axis::X ? p.x : plane.axis == Axis::Y ? p.y : p.z) = plane.value;
        // A crossing carries the step of the later point of its pair.
        crossings.push_back({static_cast<std::int32_t>(n) + render::TransientSteps, p});
    }
    return crossings;
}

// Points are compared with plain equality, without a tolerance. The size check is an ASSERT so
// that a shorter list is not indexed past its end; it leaves this function only, and the calling
// test goes on.
void ExpectSameEvents(const std::vector<render::MapEvent>& got,
                      const std::vector<render::MapEvent>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].step, want[i].step) << what << " #" << i;
        EXPECT_EQ(got[i].point, want[i].point) << what << " #" << i;
    }
}

// Only Count is set among the parameters; the others keep the request's defaults, which
// DrawnPoints relies on. Half of 64 by 48 gives the 32 and 24 added to pixel positions in the
// picture test.
render::RenderRequest MapRequest(render::DrawType type, std::int32_t count,
                                 std::int32_t trajectories, std::int32_t threads) {
    render::RenderRequest request;
    request.params.Count = count;
    request.type = type;
    request.trajectories = trajectories;
    request.threads = threads;
    request.width = 64;
    request.height = 48;
    return request;
}

TEST(MapEvents, TheBoundsOfAMaximumAndOfACrossingAreTheirOwn) {
    EXPECT_TRUE(render::IsMaximum(1, 2, 2));  // a level top counts at its first step
    EXPECT_FALSE(render::IsMaximum(2, 2, 1));
    EXPECT_FALSE(render::IsMaximum(1, 2, 3));
    struct Case {
        double from;
        double to;
        CrossingWay way;
        bool crosses;
    };
    for (const Case& c : std::vector<Case>{{26, 27, CrossingWay::Up, true},
                                           {27, 28, CrossingWay::Up, false},
                                           {28, 27, CrossingWay::Up, false},
                                           {28, 27, CrossingWay::Down, true},
                                           {27, 26, CrossingWay::Down, false},
                                           {26, 28, CrossingWay::Down, false},
                                           {26, 28, CrossingWay::Both, true},
                                           {28, 26, CrossingWay::Both, true},
                                           {27, 27, CrossingWay::Both, false}}) {
        const std::optional<Point3> p = render::CrossingBetween(
            SectionPlane{Axis::Z, 27, c.way}, Point3{0, 2, c.from}, Point3{4, 6, c.to});
        EXPECT_EQ(p.has_value(), c.crosses) << c.from << " to " << c.to;
        // When neither end is on the plane, the accepted cases go between 26 and 28, so the
        // crossing is halfway: (0, 2) and (4, 6) give (2, 4). An end on the plane, as in 26 to 27,
        // would give the end point instead and is left out.
        if (p && c.from != 27 && c.to != 27) {
            EXPECT_EQ(*p, (Point3{2, 4, 27})) << c.from << " to " << c.to;
        }
    }
}

TEST(MapEvents, EveryTrajectorysMaximaAndCrossingsAreThoseOfSingleSteps) {
    struct Case {
        render::DrawType type;
        std::int32_t trajectories;
        std::int32_t threads;
        SectionPlane plane;
    };
    constexpr std::int32_t kCount = 40000;
    for (const Case& c :
         std::vector<Case>{{render::DrawType::Dots, 1, 1, {Axis::Z, 27, CrossingWay::Up}},
                           {render::DrawType::Line, 1, 1, {Axis::X, 0, CrossingWay::Both}},
                           {render::DrawType::Density, 3, 2, {Axis::Y, -2.5, CrossingWay::Down}},
                           {render::DrawType::Map, 5, 2, {Axis::Z, 30, CrossingWay::Both}},
                           {render::DrawType::Section, 4, 1, {Axis::Z, 27, CrossingWay::Up}}}) {
        render::RenderRequest request = MapRequest(c.type, kCount, c.trajectories, c.threads);
        request.section = c.plane;
        // Both kinds of events are requested for every draw type, so they are checked also where
        // the picture itself does not consist of them.
        request.keepMaxima = true;
        request.keepCrossings = true;
        const render::RenderResult result = render::Render(request);
        ASSERT_EQ(result.status, render::RenderResult::Status::Completed);
        ASSERT_EQ(result.events.size(), static_cast<std::size_t>(c.trajectories));
        for (std::int32_t k = 1; k <= c.trajectories; ++k) {
            const std::vector<Point3> drawn = DrawnPoints(kCount, c.trajectories, k);
            const auto& events = result.events[static_cast<std::size_t>(k - 1)];
            const std::string what = "type " + std::to_string(static_cast<int>(c.type)) +
                                     ", trajectory " + std::to_string(k);
            // Without these lower bounds, two empty lists would compare equal and the case would
            // prove nothing.
            EXPECT_GT(events.maxima.size(), 10u) << what;
            EXPECT_GT(events.crossings.size(), 10u) << what;
            ExpectSameEvents(events.maxima, MaximaByHand(drawn), what + " maxima");
            ExpectSameEvents(events.crossings, CrossingsByHand(drawn, c.plane),
                             what + " crossings");
        }
    }
}

// A map's point (u, v) lands on column floor(u × scale) + half the width + the offset, and on
// row floor(-v × scale) + half the height + the offset: larger v higher up.
TEST(MapPictures, CountEachPairOfMaximaAndEachCrossingOnItsPixel) {
    constexpr std::int32_t kCount = 60000;
    for (const render::DrawType type : {render::DrawType::Map, render::DrawType::Section}) {
        render::RenderRequest request = MapRequest(type, kCount, 3, 2);
        // Maxima of z are large and positive, so the map needs offsets to bring them into the
        // small picture: a pair (35, 35) lands on column 70 + 32 - 70 = 32 and row -70 + 24 + 60 =
        // 14. The section plots x and y, which lie around zero, and so uses no offsets.
        request.pixelScale = 2;
        request.offsetLeft = -70;
        request.offsetTop = 60;
        request.section = {Axis::Z, 27, CrossingWay::Both};
        if (type == render::DrawType::Section) {
            request.offsetLeft = 0;
            request.offsetTop = 0;
        }
        const render::RenderResult result = render::Render(request);
        ASSERT_EQ(result.status, render::RenderResult::Status::Completed);
        render::DensityCounts want(request.width, request.height);
        std::uint64_t placed = 0;
        // The floor is taken after the negation, which matters for fractions: v = 10.25 gives
        // floor(-20.5) = -21, while negating the floor would give -20. Points outside the picture
        // are dropped and do not count as placed.
        const auto put = [&](double u, double v) {
            const long long x =
                static_cast<long long>(std::floor(2.0L * u)) + 32 + request.offsetLeft;
            const long long y =
                static_cast<long long>(std::floor(-(2.0L * v))) + 24 + request.offsetTop;
            if (x >= 0 && x < 64 && y >= 0 && y < 48) {
                ++want.At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
                ++placed;
            }
        };
        for (std::int32_t k = 1; k <= 3; ++k) {
            const std::vector<Point3> drawn = DrawnPoints(kCount, 3, k);
            if (type == render::DrawType::Map) {
                const auto maxima = MaximaByHand(drawn);
                // Each maximum is paired with the next one of the same trajectory, so m maxima
                // give m - 1 points, and no pair joins two trajectories.
                for (std::size_t i = 1; i < maxima.size(); ++i) {
                    put(maxima[i - 1].point.z, maxima[i].point.z);
                }
            } else {
                for (const auto& crossing : CrossingsByHand(drawn, request.section)) {
                    put(crossing.point.x, crossing.point.y);
                }
            }
        }
        // This makes sure that the equality below does not compare two nearly empty pictures.
        EXPECT_GT(placed, 100u) << static_cast<int>(type);
        EXPECT_EQ(result.counts.counts, want.counts) << static_cast<int>(type);
    }
}

TEST(MapPictures, AFailingTrajectoryIsTheLowestNumberedWithItsStep) {
    render::RenderRequest request = MapRequest(render::DrawType::Map, 300000, 3, 2);
    request.params.b = 1e5;
    request.params.a = 0.5;
    const render::RenderResult result = render::Render(request);
    ASSERT_EQ(result.status, render::RenderResult::Status::Failed);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->trajectory, 1);
    // The limit of 100000 steps is an even third of the 300000 requested, and the search uses the
    // request's changed parameters rather than the defaults.
    const std::optional<std::int32_t> step = render::FirstFailingStep(
        render::TrajectoryStart(1), request.params, request.pixelScale, 100000);
    ASSERT_TRUE(step);
    EXPECT_EQ(result.failure->step, *step);
}

TEST(MapPictures, FitMeasuresTheMapsOwnPoints) {
    // Both coordinates of a map point are maxima of z, so the same band from 27 to 60 bounds the
    // extent twice: as it is from left to right, and negated from top to bottom.
    render::RenderRequest request = MapRequest(render::DrawType::Map, 200000, 1, 1);
    const render::ExtentRun run = render::MeasureExtent(request);
    ASSERT_FALSE(run.failure);
    ASSERT_FALSE(run.extent.empty);
    // Every maximum of z on the attractor lies well above the fixed points' z = b - 1 = 27.
    EXPECT_GT(run.extent.left, 27);
    EXPECT_LT(run.extent.right, 60);
    EXPECT_LT(run.extent.bottom, -27);  // measured downward
    EXPECT_GT(run.extent.top, -60);
}

}  // namespace
