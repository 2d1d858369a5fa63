#include "render/attractor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap_checks.h"
#include "mpfr_reference.h"
#include "rtl/exceptions.h"

namespace {

using test_support::PixelsNotOf;
using test_support::SamePixels;

using render::ParamBlock;
using render::Point3;

// What the c field reads back: 2.66666666666667, not 8/3.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});
const ParamBlock kFieldParams{10.0, 28.0, kFieldC, 10000};

struct Scene {
    ParamBlock params = kFieldParams;
    double scaling = 1.0;
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    std::int32_t plane = 0;
    bool dots = true;
    std::int32_t thickness = 1;
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    bool failed = false;
};

struct Rendered {
    std::unique_ptr<gfx::Bitmap> image;
    gfx::Rect rect;
    bool imageMade = false;
};

void Draw(const Scene& s, Rendered& out, render::WorkingValues& values) {
    render::RenderInputs inputs;
    inputs.foreground = s.foreground;
    inputs.background = s.background;
    inputs.plane = s.plane;
    inputs.dots = s.dots;
    inputs.thickness = s.thickness;
    inputs.failed = s.failed;
    render::DrawAttractor(out.image, out.rect, 640, 480, inputs, values, out.imageMade);
}

render::WorkingValues ValuesOf(const Scene& s) {
    return {s.params, s.scaling, s.offsetLeft, s.offsetTop};
}

std::unique_ptr<gfx::Bitmap> Render(const Scene& s) {
    Rendered out;
    auto values = ValuesOf(s);
    Draw(s, out, values);
    return std::move(out.image);
}

// --- the step itself -------------------------------------------------------------------------

TEST(EulerStep, MatchesAnExtendedPrecisionModelBitForBit) {
    const ParamBlock cases[] = {kFieldParams,
                                {10.0, 28.0, 8.0 / 3.0, 0},
                                {28.0, 46.92, 4.0, 0},
                                {16.0, 45.92, 4.0, 0},
                                {10.0, 60.5, 1.5, 0}};
    for (const ParamBlock& params : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << params.a << " b=" << params.b);
        Point3 real = render::StartPoint;
        Point3 model = render::StartPoint;
        Point3 plain = render::StartPoint;
        bool plainDiverged = false;
        for (int i = 0; i < 20000; ++i) {
            real = render::EulerStep(real, params);
            model = testing_support::ReferenceStep(model, params);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.x), std::bit_cast<std::uint64_t>(model.x))
                << "step " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.y), std::bit_cast<std::uint64_t>(model.y))
                << "step " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.z), std::bit_cast<std::uint64_t>(model.z))
                << "step " << i;
            const double ts = render::TimeStep;
            plain = {ts * params.a * (plain.y - plain.x) + plain.x,
                     ((params.b - plain.z) * plain.x - plain.y) * ts + plain.y,
                     (plain.x * plain.y - params.c * plain.z) * ts + plain.z};
            plainDiverged = plainDiverged || !(plain == model);
        }
        // The comparison has teeth: plain double arithmetic leaves the model's trajectory.
        EXPECT_TRUE(plainDiverged);
    }
}

TEST(EulerStep, KnownPointsOfTheDefaultTrajectory) {
    Point3 p = render::EulerStep(render::StartPoint, kFieldParams);
    EXPECT_NEAR(p.x, 0.092, 1e-15);
    EXPECT_NEAR(p.y, 0.0224, 1e-15);
    EXPECT_EQ(p.z, 0.0);
    for (int i = 1; i <= 101; ++i) {
        p = render::EulerStep(p, kFieldParams);
    }
    EXPECT_NEAR(p.x, -7.5643, 5e-5);
    EXPECT_NEAR(p.y, -12.6267, 5e-5);
    EXPECT_NEAR(p.z, 32.7898, 5e-5);
    EXPECT_EQ(render::ScaledPixel(p.x, 10.0), -75);
    EXPECT_EQ(render::ScaledPixel(p.y, 10.0), -126);
    EXPECT_EQ(render::ScaledPixel(p.z, 10.0), 327);
}

TEST(EulerStep, OverflowingStoreRaisesEOverflow) {
    const ParamBlock huge{1e308, 28.0, kFieldC, 0};
    try {
        render::EulerStep({1e300, -1e300, 0.0}, huge);
        FAIL() << "no failure";
    } catch (const rtl::EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
}

TEST(ScaledPixel, TruncatesTowardZeroAndKeepsTheLow32Bits) {
    struct Case {
        double value, scale;
        std::int32_t expected;
    } cases[] = {
        {0.99999, 1.0, 0},
        {-0.99999, 1.0, 0},
        {-1.5, 1.0, -1},
        {32.78, 10.0, 327},
        {1e300, 0.0, 0},
        {1.0, 4294967301.0, 5},    // 2^32 + 5
        {-1.0, 4294967301.0, -5},  // -(2^32 + 5)
        {1.0, 2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {0x1p62, 1.9999999999999998, -1024},  // 2^63 - 2^10: the largest product allowed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " * " << c.scale);
        EXPECT_EQ(render::ScaledPixel(c.value, c.scale), c.expected);
    }
}

TEST(ScaledPixel, MagnitudeOf2To63IsAnInvalidOperation) {
    for (double value : {0x1p62, -0x1p62, 1e300}) {
        SCOPED_TRACE(value);
        try {
            render::ScaledPixel(value, 2.0);
            FAIL() << "no failure";
        } catch (const rtl::EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
    }
}

// --- whole renders ----------------------------------------------------------------------------

TEST(DrawAttractor, FirstDrawnPointLiesWhereEachPlanePutsIt) {
    struct Case {
        std::int32_t plane;
        gfx::Point expected;
    } cases[] = {{0, {245, 114}}, {1, {327, 114}}, {2, {245, 327}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        Scene s;
        s.params.Count = 102;
        s.plane = c.plane;
        const auto image = Render(s);
        const auto lit = PixelsNotOf(*image, gfx::kBlack);
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_EQ(lit[0], c.expected);
        EXPECT_EQ(image->Pixel(c.expected.x, c.expected.y), gfx::kWhite);
    }
}

TEST(DrawAttractor, TransientAndCountsWithoutStepsDrawNothing) {
    for (std::int32_t count : {std::numeric_limits<std::int32_t>::min(), -5, 0, 1, 101}) {
        for (bool dots : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (dots ? " dots" : " line"));
            Scene s;
            s.params.Count = count;
            s.dots = dots;
            s.background = gfx::RGB(10, 20, 30);
            const auto image = Render(s);
            EXPECT_TRUE(PixelsNotOf(*image, s.background).empty());
        }
    }
}

TEST(DrawAttractor, LineModeStartsAtTheFirstDrawnStep) {
    Scene s;
    s.dots = false;
    s.params.Count = 102;  // a zero-length one-pixel line leaves no mark
    EXPECT_TRUE(PixelsNotOf(*Render(s), gfx::kBlack).empty());
    s.params.Count = 103;  // from step 101's point towards step 102's, end left out
    const auto lit = PixelsNotOf(*Render(s), gfx::kBlack);
    ASSERT_FALSE(lit.empty());
    EXPECT_EQ(std::count(lit.begin(), lit.end(), gfx::Point{245, 114}), 1);
}

TEST(DrawAttractor, DefaultRenderDrawsWithinTheImageAndDiffersFromBackground) {
    const Scene s;
    const auto image = Render(s);
    const auto lit = PixelsNotOf(*image, gfx::kBlack);
    EXPECT_GT(lit.size(), 1000u);
    EXPECT_LE(lit.size(), 9899u);  // at most one pixel per drawn step
}

TEST(DrawAttractor, ScalingZeroPutsEveryPointOnTheCentrePlusOffsets) {
    Scene s;
    s.scaling = 0.0;
    s.offsetLeft = -20;
    s.offsetTop = 7;
    const auto lit = PixelsNotOf(*Render(s), gfx::kBlack);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], (gfx::Point{300, 247}));
}

TEST(DrawAttractor, NegativeScalingMirrorsThroughTheCentre) {
    Scene s;
    const auto upright = Render(s);
    s.scaling = -1.0;
    const auto mirrored = Render(s);
    int compared = 0;
    for (std::int32_t y = 1; y < 480; ++y) {
        for (std::int32_t x = 1; x < 640; ++x) {
            ASSERT_EQ(upright->Pixel(x, y), mirrored->Pixel(640 - x, 480 - y)) << x << "," << y;
            compared += upright->Pixel(x, y) != gfx::kBlack;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(DrawAttractor, OffsetsThatMoveEverythingOutLeaveTheBackground) {
    const std::int32_t offsets[][2] = {{2000, 0}, {0, -2000}, {-700, 500}};
    for (const auto& o : offsets) {
        for (bool dots : {true, false}) {
            SCOPED_TRACE(testing::Message() << o[0] << "," << o[1] << (dots ? " dots" : " line"));
            Scene s;
            s.offsetLeft = o[0];
            s.offsetTop = o[1];
            s.dots = dots;
            s.thickness = 3;
            EXPECT_TRUE(PixelsNotOf(*Render(s), gfx::kBlack).empty());
        }
    }
}

TEST(DrawAttractor, PixelSumsWrapAround32Bits) {
    // Offsets at the 32-bit limits: the sums wrap, so the dots land at the far ends of the
    // coordinate range (off the image), while lines between points wrapped past the limit and
    // points that were not cross the whole image.
    Scene s;
    s.offsetTop = std::numeric_limits<std::int32_t>::min();
    EXPECT_TRUE(PixelsNotOf(*Render(s), gfx::kBlack).empty());
    s.dots = false;
    EXPECT_FALSE(PixelsNotOf(*Render(s), gfx::kBlack).empty());

    // A scaling that puts step 101's px just below 2^31 and an offset that carries the sum
    // past 2^32, back into the image.
    Point3 p = render::StartPoint;
    for (int i = 0; i <= 101; ++i) {
        p = render::EulerStep(p, kFieldParams);
    }
    Scene one;
    one.params.Count = 102;
    one.scaling = (0x1p31 - 100.0) / (10.0 * p.x);
    const double pixelScale = static_cast<double>(10.0L * one.scaling);
    const std::int32_t px = render::ScaledPixel(p.x, pixelScale);
    const std::int32_t py = render::ScaledPixel(p.y, pixelScale);
    ASSERT_GT(px, 0x7FFFFF00);
    one.offsetLeft = std::numeric_limits<std::int32_t>::max();
    const auto wrapped = static_cast<std::int32_t>(320u + static_cast<std::uint32_t>(px) +
                                                   static_cast<std::uint32_t>(one.offsetLeft));
    ASSERT_GE(wrapped, 0);
    ASSERT_LT(wrapped, 640);
    one.offsetTop = static_cast<std::int32_t>(100u - 240u - static_cast<std::uint32_t>(py));
    const auto lit = PixelsNotOf(*Render(one), gfx::kBlack);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], (gfx::Point{wrapped, 100}));
}

TEST(DrawAttractor, NegativeThicknessDrawsOnePixelLinesAndDotsIgnoreThickness) {
    Scene s;
    s.dots = false;
    s.params.Count = 3000;
    const auto thin = Render(s);
    s.thickness = -4;
    EXPECT_TRUE(SamePixels(*thin, *Render(s)));
    s.thickness = 0;
    EXPECT_TRUE(SamePixels(*thin, *Render(s)));
    s.thickness = 3;
    EXPECT_GT(PixelsNotOf(*Render(s), gfx::kBlack).size(), PixelsNotOf(*thin, gfx::kBlack).size());

    Scene dots;
    const auto single = Render(dots);
    dots.thickness = 6;
    EXPECT_TRUE(SamePixels(*single, *Render(dots)));
}

TEST(DrawAttractor, PlaneWithoutAPositionDrawsNothing) {
    for (std::int32_t plane : {-1, 3, 1000}) {
        Scene s;
        s.plane = plane;
        s.dots = plane % 2 == 0;
        EXPECT_TRUE(PixelsNotOf(*Render(s), gfx::kBlack).empty()) << plane;
    }
}

TEST(DrawAttractor, DivergingTrajectoryFailsInStepNineLeavingTheBackground) {
    for (std::int32_t plane : {0, 1, 2, 7}) {
        SCOPED_TRACE(plane);
        Scene s;
        s.params.a = 1000.0;
        s.plane = plane;
        s.background = gfx::RGB(1, 2, 3);
        Rendered out;
        auto values = ValuesOf(s);
        EXPECT_THROW(Draw(s, out, values), rtl::EInvalidOp);
        ASSERT_TRUE(out.imageMade);
        EXPECT_TRUE(PixelsNotOf(*out.image, s.background).empty());

        gfx::Bitmap scratch(640, 480);
        gfx::Canvas canvas(scratch);
        render::StepSetup setup{s.params, 10.0, 320, 240, 0, 0, plane, true};
        render::AttractorRun run(setup, canvas);
        EXPECT_THROW(run.RunUntil(10000), rtl::EInvalidOp);
        EXPECT_EQ(run.StepIndex(), 9);
    }
}

TEST(DrawAttractor, ScalingZeroTurnsDivergenceIntoOverflow) {
    Scene s;
    s.params.a = 1000.0;
    s.scaling = 0.0;
    Rendered out;
    auto values = ValuesOf(s);
    EXPECT_THROW(Draw(s, out, values), rtl::EOverflow);
}

TEST(DrawAttractor, FailureAfterTheTransientKeepsEverythingDrawnBeforeIt) {
    for (bool dots : {true, false}) {
        SCOPED_TRACE(dots ? "dots" : "line");
        Scene s;
        s.params.b = 79.785;  // diverges a few hundred steps in
        s.scaling = 0.1;      // small enough to keep the early steps on the image
        s.dots = dots;
        gfx::Bitmap partial(640, 480);
        gfx::Canvas canvas(partial);
        canvas.SetPenColour(gfx::kWhite);
        const double pixelScale = static_cast<double>(10.0L * s.scaling);
        render::StepSetup setup{s.params, pixelScale, 320, 240, 0, 0, 0, dots};
        render::AttractorRun run(setup, canvas);
        EXPECT_THROW(run.RunUntil(100000), rtl::EInvalidOp);
        const std::int32_t failedAt = run.StepIndex();
        ASSERT_GT(failedAt, render::TransientSteps);

        s.params.Count = failedAt;  // the same steps, completing
        const auto complete = Render(s);
        EXPECT_TRUE(SamePixels(partial, *complete));
        EXPECT_FALSE(PixelsNotOf(partial, gfx::kBlack).empty());
    }
}

TEST(AttractorRun, RunningInPiecesGivesTheSameImage) {
    for (bool dots : {true, false}) {
        const Scene s{.params = {10.0, 28.0, kFieldC, 5000}, .dots = dots};
        const auto whole = Render(s);
        gfx::Bitmap pieces(640, 480);
        gfx::Canvas canvas(pieces);
        canvas.SetPenColour(gfx::kWhite);
        render::AttractorRun run({s.params, 10.0, 320, 240, 0, 0, 0, dots}, canvas);
        for (std::int32_t end : {1, 100, 101, 102, 1023, 1024, 1025, 3000, 5000}) {
            run.RunUntil(end);
            EXPECT_EQ(run.StepIndex(), end);
        }
        EXPECT_TRUE(SamePixels(*whole, pieces)) << (dots ? "dots" : "line");
    }
}

TEST(DrawAttractor, ConversionFailureGivesANewBackgroundImageAndNoSteps) {
    Scene s;
    s.failed = true;
    s.background = gfx::RGB(200, 100, 50);
    Rendered out;
    auto values = ValuesOf(s);
    Draw(s, out, values);
    ASSERT_TRUE(out.imageMade);
    EXPECT_EQ(out.rect, (gfx::Rect{0, 0, 640, 480}));
    EXPECT_TRUE(PixelsNotOf(*out.image, s.background).empty());
}

TEST(DrawAttractor, ScaleOverflowHappensBeforeTheImageIsMade) {
    Scene s;
    s.scaling = 1e308;
    Rendered out;
    auto previous = std::make_unique<gfx::Bitmap>(3, 3);
    const gfx::Bitmap* kept = previous.get();
    out.image = std::move(previous);
    auto values = ValuesOf(s);
    EXPECT_THROW(Draw(s, out, values), rtl::EOverflow);
    EXPECT_FALSE(out.imageMade);
    EXPECT_EQ(out.image.get(), kept);
}

TEST(DrawAttractor, PixelScaleIsTenTimesTheScalingValue) {
    Scene s;
    s.scaling = 0.7;
    Rendered out;
    auto values = ValuesOf(s);
    Draw(s, out, values);
    EXPECT_EQ(values.PixelScale, static_cast<double>(10.0L * 0.7L));
}

TEST(AttractorRun, FollowsTheSameTrajectoryAsSingleSteps) {
    gfx::Bitmap image(64, 48);
    gfx::Canvas canvas(image);
    render::AttractorRun run({kFieldParams, 10.0, 32, 24, 0, 0, 0, true}, canvas);
    unsigned steps = 0;
    Point3 stepped = render::StartPoint;
    for (std::int32_t end : {1, 2, 1500, 4000}) {
        run.RunUntil(end);
        while (static_cast<std::int32_t>(steps) < end) {
            stepped = render::EulerStep(stepped, kFieldParams);
            ++steps;
        }
        EXPECT_EQ(run.CurrentPoint(), stepped) << end;
    }
}

}  // namespace
