// Density renders and viewpoints against a plain loop of single steps, and the framing of
// anti-aliasing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "render/engine/position_sinks.h"
#include "render/engine/render.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "render/engine/view.h"
#include "rtl/exceptions.h"
#include "single_step.h"

namespace {

using render::DrawType;
using render::Plane;
using render::Point3;

// Given by its bits, this is the double nearest to 2.66666666666667 and not 8/3, whose bits end in
// 5555. The tests compare pixels and counts exactly, so the last bit of a parameter matters.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

// One way of looking at the trajectory. When view is set it takes the place of plane; name serves
// the failure messages.
struct Framing {
    const char* name;
    Plane plane;
    std::optional<render::ViewAngles> view;
    double pixelScale;
    std::int32_t offsetLeft;
    std::int32_t offsetTop;
};

// Fills in the fixed parameters 10, 28 and kFieldC. Trajectories, threads and the density settings
// keep their defaults, and a test that needs others changes the returned request.
render::RenderRequest RequestOf(const Framing& f, DrawType type, std::int32_t count,
                                std::int32_t width, std::int32_t height) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, count};
    request.pixelScale = f.pixelScale;
    request.offsetLeft = f.offsetLeft;
    request.offsetTop = f.offsetTop;
    request.plane = f.plane;
    request.view = f.view;
    request.type = type;
    request.width = width;
    request.height = height;
    return request;
}

// A density picture's pixel: floor(value × scale) with the product in extended precision, the
// low 32 bits of the whole number; worked out with floorl, not with the engine's truncation.
std::int32_t FlooredPixel(double value, double scale) {
    // Floor and truncation differ below zero: a value of -0.03 at scale 10 gives -0.3, which
    // floors to -1 but truncates to 0.
    const long double product = static_cast<long double>(value) * scale;
    const auto whole = static_cast<std::int64_t>(std::floor(product));
    // Going through unsigned types keeps the low 32 bits by modular arithmetic, also for negative
    // whole numbers.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

// Where a stored point lands, worked out step by step from the public pieces: the plane's
// coordinates, or the turned x and y, each scaled and truncated (a density picture's rounded
// down), plus centre and offsets.
gfx::Point PlaceOf(const Point3& p, const render::RenderRequest& r) {
    double across = p.x;
    double down = p.y;
    std::int32_t left = r.width / 2;
    std::int32_t top = r.height / 2;
    // An axis view skips this branch and, having a view, the two plane branches as well, so it
    // keeps x and y with both centres.
    if (r.view && !render::IsAxisView(*r.view)) {
        const auto turned = render::TurnedPoint(p, render::ViewRows(*r.view));
        across = turned[0];
        down = turned[1];
    } else if (!r.view && r.plane == Plane::ZY) {
        across = p.z;
        // The z axis starts at the image's edge, not at its centre. In the "z-y" framing a z of 20
        // at scale 7.5 gives 150, plus the offset 3, so column 153. The x-z plane does the same
        // with the top.
        left = 0;
    } else if (!r.view && r.plane == Plane::XZ) {
        down = p.z;
        top = 0;
    }
    // The same rule as floorPixels in SetupOf; the two must agree, or the expected counts shift by
    // a pixel left of and above the centre.
    const bool floored = r.type == DrawType::Density && !r.density.truncatePixels;
    const auto pixel = [&](double value) {
        return floored ? FlooredPixel(value, r.pixelScale)
                       : render::ScaledPixel(value, r.pixelScale);
    };
    return {left + pixel(across) + r.offsetLeft, top + pixel(down) + r.offsetTop};
}

// The reference for a density render of one trajectory: a plain loop that shares EulerStep with
// the engine but not its batching or its counting.
render::DensityCounts::Counters SteppedCounts(const render::RenderRequest& r) {
    render::DensityCounts::Counters counts(static_cast<std::size_t>(r.width * r.height));
    Point3 p = render::StartPoint;
    for (std::int32_t i = 0; i < r.params.Count; ++i) {
        // The step comes before the placing, so the start point itself is not counted and index i
        // belongs to the point after step i + 1.
        p = render::EulerStep(p, r.params);
        const gfx::Point at = PlaceOf(p, r);
        // The first TransientSteps points are run but not counted. The bounds must be checked
        // before the index is formed, as a point off the left edge would otherwise land in the row
        // above.
        if (i >= render::TransientSteps && at.x >= 0 && at.y >= 0 && at.x < r.width &&
            at.y < r.height) {
            ++counts[static_cast<std::size_t>(at.y * r.width + at.x)];
        }
    }
    return counts;
}

// Unequal scales and offsets of both signs expose swapped axes or a lost offset. The last row
// pairs a view with the z-y plane, where the view must win.
const Framing kFramings[] = {
    {"x-y", Plane::XY, std::nullopt, 10.0, 0, 0},
    {"z-y", Plane::ZY, std::nullopt, 7.5, 3, -2},
    {"x-z", Plane::XZ, std::nullopt, 2.0, -5, 9},
    {"view 30,-20,10", Plane::XY, render::ViewAngles{30, -20, 10}, 10.0, 4, 0},
    {"view 90,90,0", Plane::ZY, render::ViewAngles{90, 90, 0}, 10.0, 0, 0},
};

TEST(DensityRender, CountsEveryDrawnStepOnItsPixelForEachPlaneAndView) {
    for (const Framing& f : kFramings) {
        const render::RenderRequest request = RequestOf(f, DrawType::Density, 6000, 160, 120);
        const render::RenderResult result = render::Render(request);
        ASSERT_EQ(result.status, render::RenderResult::Status::Completed) << f.name;
        EXPECT_EQ(result.counts.width, 160);
        EXPECT_EQ(result.counts.height, 120);
        EXPECT_EQ(result.counts.counts, SteppedCounts(request)) << f.name;
        EXPECT_EQ(result.image.Width(), 160) << f.name;
        // More than one step on some pixel shows that the counters add up and do not just mark a
        // pixel as lit.
        EXPECT_GT(result.counts.Max(), 1u) << f.name;
    }
}

// Pictures made before density pictures were placed by floor are drawn again by truncation,
// which lights exactly the pixels of the dots.
TEST(DensityRender, CountsAloneAreThePicturesCountsWithoutAnImage) {
    for (const std::int32_t trajectories : {1, 5}) {
        render::RenderRequest request = RequestOf(kFramings[0], DrawType::Density, 6000, 160, 120);
        request.trajectories = trajectories;
        // Glow is switched on so that the toned render works on the picture as much as possible;
        // the counts must still match those of the render that skips toning.
        request.density.look.glow = {3, 1.0};
        const render::RenderResult toned = render::Render(request);
        request.density.toneImage = false;
        const render::RenderResult counted = render::Render(request);
        EXPECT_EQ(counted.counts.counts, toned.counts.counts) << trajectories;
        EXPECT_TRUE(counted.image.Empty()) << trajectories;
        EXPECT_EQ(counted.stepsDrawn, toned.stepsDrawn) << trajectories;
    }
}

TEST(DensityRender, TruncatedLitPixelsAreExactlyThoseOfTheDotsRender) {
    for (const Framing& f : kFramings) {
        render::RenderRequest truncated = RequestOf(f, DrawType::Density, 20000, 200, 150);
        truncated.density.truncatePixels = true;
        const render::RenderResult density = render::Render(truncated);
        const gfx::Bitmap dots =
            render::Render(RequestOf(f, DrawType::Dots, 20000, 200, 150)).image;
        for (std::int32_t y = 0; y < 150; ++y) {
            for (std::int32_t x = 0; x < 200; ++x) {
                // Must hold in both directions: a counted pixel is white in the dots render, and
                // an uncounted one is not. ASSERT stops at the first mismatch instead of reporting
                // up to 30000 pixels.
                ASSERT_EQ(density.counts.At(x, y) != 0, dots.Pixel(x, y) == gfx::kWhite)
                    << f.name << " at " << x << "," << y;
            }
        }
    }
}

// Truncation toward zero gave the column and the row where the scaled value lies between -1 and
// 1 two units' worth of steps: a cross through the centre. Placed by floor, each pixel covers
// one unit, and the centre's column and row count as their neighbours do.
TEST(DensityRender, TheCentreColumnAndRowCountLikeTheirNeighbours) {
    // Renders with one of the two rounding rules and returns how full the centre column and the
    // centre row are compared with their neighbours; 1.0 means equally full.
    const auto ratios = [](bool truncate) {
        render::RenderRequest request = RequestOf({"x-y", Plane::XY, std::nullopt, 10.0, 0, 0},
                                                  DrawType::Density, 2'000'000, 640, 480);
        request.density.truncatePixels = truncate;
        const render::DensityCounts counts = render::Render(request).counts;
        const auto column = [&](std::int32_t x) {
            // Summed as double so that the ratio below is not an integer division.
            double sum = 0;
            for (std::int32_t y = 0; y < 480; ++y) {
                sum += counts.At(x, y);
            }
            return sum;
        };
        const auto row = [&](std::int32_t y) {
            double sum = 0;
            for (std::int32_t x = 0; x < 640; ++x) {
                sum += counts.At(x, y);
            }
            return sum;
        };
        // Column 320 is 640 / 2 and row 240 is 480 / 2, where a scaled value of zero lands. The
        // mean of two neighbours on either side cancels a steady slope in the density.
        return std::array<double, 2>{
            column(320) / ((column(318) + column(319) + column(321) + column(322)) / 4),
            row(240) / ((row(238) + row(239) + row(241) + row(242)) / 4)};
    };
    // Two million steps keep chance small, and the margin of 0.15 covers what remains. Truncation
    // should come near 2, so a bound of 1.7 separates the two rules clearly.
    const std::array<double, 2> floored = ratios(false);
    EXPECT_NEAR(floored[0], 1.0, 0.15) << "centre column";
    EXPECT_NEAR(floored[1], 1.0, 0.15) << "centre row";
    const std::array<double, 2> truncated = ratios(true);
    EXPECT_GT(truncated[0], 1.7) << "the old rule's centre column";
    EXPECT_GT(truncated[1], 1.7) << "the old rule's centre row";
}

TEST(View, NoTurnGivesTheXYPlanePixelsAndQuarterTurnsAreExact) {
    const Framing xy{"x-y", Plane::XY, std::nullopt, 10.0, 7, -3};
    Framing unturned = xy;
    unturned.view = render::ViewAngles{0, 0, 0};
    unturned.plane = Plane::XZ;  // a view replaces the plane
    for (const DrawType type : {DrawType::Dots, DrawType::Line}) {
        const gfx::Bitmap a = render::Render(RequestOf(unturned, type, 5000, 160, 120)).image;
        const gfx::Bitmap b = render::Render(RequestOf(xy, type, 5000, 160, 120)).image;
        // Compares all 160 * 120 pixels, so a single shifted dot fails the test.
        EXPECT_TRUE(std::equal(a.Data(), a.Data() + 160 * 120, b.Data()));
    }
    // Pitch 90: x stays, the turned y is minus (z - centre); roll 180 mirrors both.
    const auto pitch = render::ViewRows({0, 90, 0});
    // The first three numbers weigh x, y and z for the turned x, the last three for the turned y.
    // The comparison is exact: a cosine of 90 degrees worked out in floating point would leave a
    // tiny remainder in place of 0.
    EXPECT_EQ(pitch, (std::array<long double, 6>{1, 0, 0, 0, 0, -1}));
    const auto roll = render::ViewRows({0, 0, -180});
    EXPECT_EQ(roll, (std::array<long double, 6>{-1, 0, 0, 0, -1, 0}));
    // Yaw 90 puts z across and leaves y as it is, and 450 must reduce to exactly that.
    const auto yaw = render::ViewRows({450, 0, 0});  // a whole turn more than 90
    EXPECT_EQ(yaw, (std::array<long double, 6>{0, 0, 1, 0, 1, 0}));
}

TEST(DensityRender, AntiAliasingKeepsTheFramingAndEveryCount) {
    // A small scale on a larger image, so that no point falls outside; the sums below depend on
    // it.
    const Framing f{"x-y", Plane::XY, std::nullopt, 4.0, 3, -4};
    render::RenderRequest request = RequestOf(f, DrawType::Density, 30000, 320, 240);
    const render::DensityCounts plain = render::Render(request).counts;
    // Each step after the transient adds one, so the sum over the pixels tells how many points
    // fell inside the image.
    const auto total = [](const render::DensityCounts& c) {
        std::uint64_t sum = 0;
        for (const std::uint32_t n : c.counts) {
            sum += n;
        }
        return sum;
    };
    const auto box = [](const render::DensityCounts& c) {
        // Left, top, right and bottom of the lit pixels. It starts inverted, so the first lit
        // pixel sets each edge: in a 320 by 240 image a lit pixel at 5,7 turns 320,240,-1,-1 into
        // 5,7,5,7.
        std::array<std::int32_t, 4> b{c.width, c.height, -1, -1};
        for (std::int32_t y = 0; y < c.height; ++y) {
            for (std::int32_t x = 0; x < c.width; ++x) {
                if (c.At(x, y) != 0) {
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x),
                         std::max(b[3], y)};
                }
            }
        }
        return b;
    };
    // The condition for what follows. If points were lost off the image, equal totals would say
    // little about supersampling.
    ASSERT_EQ(total(plain), 30000u - render::TransientSteps);  // all of it inside the image
    for (const std::int32_t s : {2, 3, 4}) {
        request.density.supersample = s;
        const render::DensityCounts fine = render::Render(request).counts;
        // The finer grid is internal: the counts come back at the size that was asked for.
        EXPECT_EQ(fine.width, 320);
        EXPECT_EQ(fine.height, 240);
        EXPECT_EQ(total(fine), total(plain)) << s;
        const auto expected = box(plain);
        const auto actual = box(fine);
        for (std::size_t i = 0; i < 4; ++i) {
            // Points are placed on the finer grid first, so a lit edge may move by one pixel; a
            // larger shift would mean a wrong centre or offset.
            EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << "S = " << s << ", edge " << i;
        }
    }
}

TEST(DensityRender, FailsAtTheSameStepAsTheDotsRenderKeepingTheCountsBeforeIt) {
    Framing f{"x-y", Plane::XY, std::nullopt, 10.0, 0, 0};
    render::RenderRequest dots = RequestOf(f, DrawType::Dots, 100000, 160, 120);
    dots.params.b = 1e5;  // diverges after the transient
    dots.params.a = 0.5;
    // Copied after the parameters are set, so the two requests differ in their type alone.
    render::RenderRequest density = dots;
    density.type = DrawType::Density;
    const render::RenderResult d = render::Render(dots);
    const render::RenderResult n = render::Render(density);
    ASSERT_TRUE(d.failure.has_value());
    ASSERT_TRUE(n.failure.has_value());
    EXPECT_EQ(n.failure->step, d.failure->step);
    EXPECT_EQ(n.failure->kind, d.failure->kind);
    EXPECT_EQ(n.stepsDrawn, d.stepsDrawn);
    std::uint64_t sum = 0;
    for (const std::uint32_t c : n.counts.counts) {
        sum += c;
    }
    // Not an equality: a step whose point lies outside the image is drawn but has no pixel to
    // count on.
    EXPECT_LE(sum, static_cast<std::uint64_t>(n.stepsDrawn));
}

// The step at which a render must fail, followed by hand: the first whose stored coordinates
// or, with a view, turned ones give a product the truncation cannot take, whichever of them the
// picture places. -1 when none fails within the Count.
std::int32_t FailingStepByHand(const render::RenderRequest& r) {
    const bool turned = r.view && !render::IsAxisView(*r.view);
    // Without a turn the rows stay zero and are not read.
    const auto rows = turned ? render::ViewRows(*r.view) : std::array<long double, 6>{};
    Point3 p = render::StartPoint;
    for (std::int32_t i = 0; i < r.params.Count; ++i) {
        p = render::EulerStep(p, r.params);
        try {
            // The three stored coordinates are checked whatever the plane, because the rule covers
            // the ones that the picture leaves out too.
            for (const double value : {p.x, p.y, p.z}) {
                render::ScaledPixel(value, r.pixelScale);
            }
            if (turned) {
                for (const double value : render::TurnedPoint(p, rows)) {
                    render::ScaledPixel(value, r.pixelScale);
                }
            }
        } catch (const rtl::EInvalidOp&) {
            return i;
        }
    }
    return -1;
}

// A scale at which a coordinate of magnitude 30 gives 2^63: the wings' z (up to about 48) fails
// at some steps while x and y (within about 25) never do, and between 15 and 30 the products
// lie between 2^62 and 2^63, where a view's steps must look closer before failing.
TEST(Render, FailsWhereTheRuleSaysWhicheverCoordinatesThePicturePlaces) {
    // With this scale a z of 45 gives 1.5 times 2^63, which does not fit in a signed 64-bit
    // integer, while an x of 20 gives two thirds of 2^63, which does.
    const double scale = 0x1p63 / 30;
    const Framing framings[] = {
        {"x-y", Plane::XY, std::nullopt, scale, 0, 0},
        {"any other plane", Plane::None, std::nullopt, scale, 0, 0},
        {"view 0,0,10", Plane::XY, render::ViewAngles{0, 0, 10}, scale, 0, 0},
        {"view 30,-20,10", Plane::XY, render::ViewAngles{30, -20, 10}, scale, 0, 0},
    };
    for (const Framing& f : framings) {
        for (const DrawType type : {DrawType::Dots, DrawType::Density}) {
            SCOPED_TRACE(testing::Message()
                         << f.name << (type == DrawType::Dots ? " dots" : " density"));
            const render::RenderRequest request = RequestOf(f, type, 3000, 64, 48);
            const std::int32_t expected = FailingStepByHand(request);
            // Rules out -1, which would mean that the scale provokes no failure and the comparison
            // below proves nothing.
            ASSERT_GT(expected, 0);
            const render::RenderResult result = render::Render(request);
            ASSERT_TRUE(result.failure.has_value());
            EXPECT_EQ(result.failure->step, expected);
            EXPECT_EQ(result.failure->kind, render::RenderFailure::Kind::InvalidOp);
        }
    }
}

TEST(DensityRender, ZeroCountsKeepTheBackgroundAndTheFullestPixelTheLastColour) {
    render::RenderRequest request =
        RequestOf({"x-y", Plane::XY, std::nullopt, 10.0, 0, 0}, DrawType::Density, 8000, 160, 120);
    // The background differs from both ends of the gradient, so an empty pixel cannot be taken for
    // one with a low count.
    request.density.look.background = gfx::RGB(1, 2, 3);
    request.density.look.gradient =
        render::Gradient::Between(gfx::RGB(9, 9, 9), gfx::RGB(200, 100, 50));
    const render::RenderResult result = render::Render(request);
    const std::uint32_t max = result.counts.Max();
    for (std::int32_t y = 0; y < 120; ++y) {
        for (std::int32_t x = 0; x < 160; ++x) {
            const std::uint32_t n = result.counts.At(x, y);
            if (n == 0) {
                ASSERT_EQ(result.image.Pixel(x, y), gfx::RGB(1, 2, 3));
            } else if (n == max) {
                // Several pixels may share the highest count, and each of them must have the
                // gradient's last colour.
                ASSERT_EQ(result.image.Pixel(x, y), gfx::RGB(200, 100, 50));
            }
        }
    }
    // Written over its own counters, the picture is the same.
    request.density.keepCounts = false;
    const render::RenderResult inPlace = render::Render(request);
    EXPECT_TRUE(inPlace.counts.counts.empty());
    ASSERT_EQ(inPlace.image.Width(), 160);
    EXPECT_TRUE(
        std::equal(inPlace.image.Data(), inPlace.image.Data() + 160 * 120, result.image.Data()));
}

TEST(StepObserver, SeesEveryStoredPointInOrderWithTheDrawnOnesMarked) {
    render::RenderRequest request =
        RequestOf({"z-y", Plane::ZY, std::nullopt, 10.0, 0, 0}, DrawType::Line, 3000, 160, 120);
    std::vector<Point3> seen;
    std::vector<gfx::Point> pixels;
    std::int32_t firstDrawnStep = -1;
    request.observer = [&](const render::StepBatch& batch) {
        // Batches must follow on without gaps or overlaps: the first step of a batch equals the
        // number of points received so far. A failed ASSERT leaves this lambda, not the render.
        ASSERT_EQ(batch.firstStep, static_cast<std::int32_t>(seen.size()));
        ASSERT_EQ(batch.pixels.size(), batch.points.size());
        // firstDrawn is an index within the batch, and a value equal to its size means that
        // nothing in it is drawn. With the batch's first step added it becomes a step of the whole
        // run.
        if (firstDrawnStep < 0 && batch.firstDrawn < batch.points.size()) {
            firstDrawnStep = batch.firstStep + static_cast<std::int32_t>(batch.firstDrawn);
        }
        seen.insert(seen.end(), batch.points.begin(), batch.points.end());
        pixels.insert(pixels.end(), batch.pixels.begin(), batch.pixels.end());
    };
    const render::RenderResult result = render::Render(request);
    ASSERT_EQ(seen.size(), 3000u);
    EXPECT_EQ(firstDrawnStep, render::TransientSteps);
    Point3 p = render::StartPoint;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        p = render::EulerStep(p, request.params);
        ASSERT_EQ(seen[i], p) << i;
        // Pixels are checked for the transient points as well, although those are not drawn.
        ASSERT_EQ(pixels[i], PlaceOf(p, request)) << i;
    }
    EXPECT_EQ(result.lastPoint, p);
}

// --- several trajectories ----------------------------------------------------------------------

// The step setup of a request's framing, as Render makes it for a density picture.
render::StepSetup SetupOf(const render::RenderRequest& r) {
    render::StepSetup setup;
    setup.params = r.params;
    setup.pixelScale = r.pixelScale;
    setup.halfWidth = r.width / 2;
    setup.halfHeight = r.height / 2;
    setup.offsetLeft = r.offsetLeft;
    setup.offsetTop = r.offsetTop;
    setup.plane = r.plane;
    setup.floorPixels = r.type == DrawType::Density && !r.density.truncatePixels;
    return setup;
}

// The counts of trajectory k alone, from its documented start, at the request's framing.
render::DensityCounts AloneCounts(const render::RenderRequest& r, std::int32_t k) {
    render::DensityCounts counts(r.width, r.height);
    render::DensityCounter counter(counts, 1);
    const render::StepSetup setup = SetupOf(r);
    render::AttractorRun run(setup, counter, render::TrajectoryStart(k), 0);
    // Runs as many steps as trajectory k would get as its share, not the whole Count.
    EXPECT_FALSE(run.RunUntil(render::TrajectorySteps(r.params.Count, r.trajectories, k)));
    return counts;
}

TEST(SeveralTrajectories, StartsAndStepsFollowTheDocumentedRule) {
    EXPECT_EQ(render::TrajectoryStart(1), render::StartPoint);
    // Written as a sum because the comparison is exact, and 0.102 as a literal could round to
    // another double.
    EXPECT_EQ(render::TrajectoryStart(3), (Point3{0.1 + 0.002, 0, 0}));
    // 10 steps among 4: 3, 3, 2, 2.
    const std::int32_t expected[] = {3, 3, 2, 2};
    for (std::int32_t k = 1; k <= 4; ++k) {
        EXPECT_EQ(render::TrajectorySteps(10, 4, k), expected[k - 1]) << k;
    }
    // With 2 steps for 5 trajectories, the first two take one each and the fourth gets none.
    EXPECT_EQ(render::TrajectorySteps(2, 5, 4), 0);
}

TEST(SeveralTrajectories, EveryThreadGetsABundleWhereThereAreEnough) {
    const struct {
        // The last three are expected results: trajectories per bundle, number of bundles, and
        // threads that get work. Eight on two threads are split into two bundles of 4, while 20 on
        // two make bundles of up to 8, three in all. Three on eight threads leave five idle.
        std::int32_t trajectories, threads, lanes, bundles, busy;
    } cases[] = {
        {8, 1, 8, 1, 1}, {8, 2, 4, 2, 2}, {20, 2, 8, 3, 2}, {3, 8, 1, 3, 3}, {1, 4, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const render::BundleShares shares = render::ShareTrajectories(c.trajectories, c.threads);
        EXPECT_EQ(shares.lanes, c.lanes) << c.trajectories << " on " << c.threads;
        EXPECT_EQ(shares.bundles, c.bundles) << c.trajectories << " on " << c.threads;
        EXPECT_EQ(shares.threads, c.busy) << c.trajectories << " on " << c.threads;
    }
}

TEST(SeveralTrajectories, CountsAreTheSumOfEachAloneWhateverTheThreads) {
    // 11 trajectories: a full bundle of eight and one of three, some a step longer than others.
    render::RenderRequest request =
        RequestOf({"z-y", Plane::ZY, std::nullopt, 4.0, 0, 0}, DrawType::Density, 50'003, 200, 150);
    // 50003 steps among 11 are 4545 each with 8 left over, so the first eight run 4546 steps and
    // the last three 4545.
    request.trajectories = 11;
    render::DensityCounts::Counters sum(200 * 150);
    for (std::int32_t k = 1; k <= 11; ++k) {
        const render::DensityCounts alone = AloneCounts(request, k);
        // Adds the counters pixel by pixel. Whole numbers give the same sum in any order, so an
        // exact match can be asked for whatever the threads do.
        std::transform(sum.begin(), sum.end(), alone.counts.begin(), sum.begin(), std::plus<>());
    }
    for (const std::int32_t threads : {1, 2, 3}) {
        request.threads = threads;
        const render::RenderResult result = render::Render(request);
        EXPECT_EQ(result.status, render::RenderResult::Status::Completed) << threads;
        EXPECT_EQ(result.counts.counts, sum) << threads << " threads";
        EXPECT_EQ(result.stepsRun, 50'003) << threads;
        // The transient is left out once per trajectory, so 11 times in all.
        EXPECT_EQ(result.stepsDrawn, 50'003 - 11 * render::TransientSteps) << threads;
    }
}

TEST(SeveralTrajectories, BothLockstepArithmeticsCountEachTrajectoryAsAlone) {
    // Bundles of eight and of three, in the vector unit (where the processor has one) and in
    // the x87 unit, each against the trajectories run alone.
    render::RenderRequest request = RequestOf({"x-z", Plane::XZ, std::nullopt, 6.0, 3, -2},
                                              DrawType::Density, 40'003, 160, 120);
    // 40003 among 11 leaves 7 over: the first seven run 3637 steps and the rest 3636. The bundle
    // of eight thus holds one lane that ends a step before the others.
    request.trajectories = 11;
    render::DensityCounts::Counters sum(160 * 120);
    for (std::int32_t k = 1; k <= 11; ++k) {
        const render::DensityCounts alone = AloneCounts(request, k);
        std::transform(sum.begin(), sum.end(), alone.counts.begin(), sum.begin(), std::plus<>());
    }
    const render::StepSetup setup = SetupOf(request);
    // Each arithmetic gets fresh counters and a fresh step total, so the first cannot cover for
    // the second.
    for (const auto arithmetic :
         {render::LockstepArithmetic::Fastest, render::LockstepArithmetic::X87}) {
        render::DensityCounts counts(160, 120);
        render::DensityCounter counter(counts, 1);
        std::atomic<std::int64_t> stepsDone{0};
        const std::atomic<bool> stop{false};
        std::int64_t stepsRun = 0;
        // First trajectory and number of lanes: 1 to 8, then 9 to 11. Both bundles write to the
        // same counter, as their sum is what is compared.
        for (const auto& [first, lanes] : {std::pair{1, 8}, std::pair{9, 3}}) {
            const render::BundleOutcome outcome =
                render::RunBundle(setup, 11, first, lanes, counter, stepsDone, stop, arithmetic);
            for (const auto& failure : outcome.failures) {
                EXPECT_FALSE(failure.has_value());
            }
            stepsRun += outcome.stepsRun;
        }
        const bool x87 = arithmetic == render::LockstepArithmetic::X87;
        EXPECT_EQ(counts.counts, sum) << (x87 ? "x87" : "fastest");
        EXPECT_EQ(stepsRun, 40'003);
        // The shared progress total must agree with the steps the two outcomes report.
        EXPECT_EQ(stepsDone.load(), 40'003);
    }
}

TEST(SeveralTrajectories, AnyOtherPlaneCountsNothingHoweverManyTrajectories) {
    // The plane "any other" places no point: one trajectory counted nothing while the lockstep
    // of several placed its points on the x-y plane.
    render::RenderRequest request = RequestOf({"any other", Plane::None, std::nullopt, 10.0, 0, 0},
                                              DrawType::Density, 30'000, 160, 120);
    const render::DensityCounts::Counters none(160 * 120);
    for (const std::int32_t trajectories : {1, 2, 8}) {
        request.trajectories = trajectories;
        const render::RenderResult result = render::Render(request);
        EXPECT_EQ(result.status, render::RenderResult::Status::Completed) << trajectories;
        EXPECT_EQ(result.counts.counts, none) << trajectories << " trajectories";
        // The steps are still run; they just count as not drawn.
        EXPECT_EQ(result.stepsRun, 30'000) << trajectories;
        EXPECT_EQ(result.stepsDrawn, 0) << trajectories;
    }
    // Each lockstep arithmetic on its own, the x87 one included.
    const render::StepSetup setup = SetupOf(request);
    for (const auto arithmetic :
         {render::LockstepArithmetic::Fastest, render::LockstepArithmetic::X87}) {
        render::DensityCounts counts(160, 120);
        render::DensityCounter counter(counts, 1);
        std::atomic<std::int64_t> stepsDone{0};
        const std::atomic<bool> stop{false};
        const render::BundleOutcome outcome =
            render::RunBundle(setup, 8, 1, 8, counter, stepsDone, stop, arithmetic);
        const bool x87 = arithmetic == render::LockstepArithmetic::X87;
        EXPECT_EQ(counts.counts, none) << (x87 ? "x87" : "fastest");
        EXPECT_EQ(outcome.stepsRun, 30'000) << (x87 ? "x87" : "fastest");
        EXPECT_EQ(outcome.stepsDrawn, 0) << (x87 ? "x87" : "fastest");
    }
}

TEST(SeveralTrajectories, TheLowestFailingTrajectoryIsReportedWhateverTheThreads) {
    render::RenderRequest request = RequestOf({"x-y", Plane::XY, std::nullopt, 10.0, 0, 0},
                                              DrawType::Density, 400'000, 160, 120);
    request.params.a = 0.5;
    request.params.b = 1e5;  // every start diverges within a few steps
    request.trajectories = 10;
    // Trajectory 1 has the same start in both requests, so it must fail at the same step with or
    // without the nine others.
    render::RenderRequest alone = request;
    alone.trajectories = 1;
    const render::RenderResult first = render::Render(alone);
    ASSERT_TRUE(first.failure.has_value());
    std::optional<render::DensityCounts> previous;
    for (const std::int32_t threads : {1, 2, 3}) {
        request.threads = threads;
        const render::RenderResult result = render::Render(request);
        ASSERT_TRUE(result.failure.has_value()) << threads;
        EXPECT_EQ(result.failure->trajectory, 1);
        EXPECT_EQ(result.failure->step, first.failure->step);
        EXPECT_EQ(result.failure->kind, first.failure->kind);
        if (previous) {
            // The first round has nothing to compare with. After it, the counts left by a failed
            // render must be the same for every number of threads, though the threads may reach
            // their failures in a different order.
            EXPECT_EQ(result.counts.counts, previous->counts)
                << threads;  // what --keep-partial keeps
        }
        previous = result.counts;
    }
}

TEST(SeveralTrajectories, AStopFromTheWatcherEndsEveryThread) {
    render::RenderRequest request = RequestOf({"x-y", Plane::XY, std::nullopt, 10.0, 0, 0},
                                              DrawType::Density, 2'000'000'000, 64, 48);
    request.trajectories = 16;
    request.threads = 2;
    // A plain int, so the test relies on the watcher not being called from two threads at once.
    int calls = 0;
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, 2'000'000'000);
        EXPECT_LE(done, total);
        // Goes on after the first two calls and refuses at the third. The count of exactly 3 below
        // shows that a refusal is not followed by another call.
        return ++calls < 3;
    };
    const render::RenderResult result = render::Render(request);
    EXPECT_EQ(result.status, render::RenderResult::Status::Interrupted);
    EXPECT_EQ(calls, 3);
    EXPECT_LT(result.stepsRun, 2'000'000'000);
}

// Setting up a hundred million trajectories would take gigabytes and seconds; a stop at the
// watcher's first look ends the render long before that.
TEST(SeveralTrajectories, ARefusalAtTheFirstLookEndsTheSetUpOfManyTrajectories) {
    render::RenderRequest request = RequestOf({"x-y", Plane::XY, std::nullopt, 10.0, 0, 0},
                                              DrawType::Density, 100'000'000, 64, 48);
    // As many trajectories as steps, so each would run a single step and almost all the work would
    // be setting up.
    request.trajectories = 100'000'000;
    request.threads = 2;
    int calls = 0;
    request.watcher = [&](std::int64_t done, std::int64_t total) {
        // Strictly less, unlike in the test above: the first look must come before the work is
        // done.
        EXPECT_LT(done, total);
        ++calls;
        return false;
    };
    const render::RenderResult result = render::Render(request);
    EXPECT_EQ(result.status, render::RenderResult::Status::Interrupted);
    EXPECT_EQ(calls, 1);
    // A stop asked for by the watcher is reported by the status and must not appear as a failure.
    EXPECT_FALSE(result.failure.has_value());
    EXPECT_LT(result.stepsRun, 100'000'000);
}

}  // namespace
