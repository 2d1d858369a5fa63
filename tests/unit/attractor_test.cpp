/*
 * Checks the Euler step, the conversion to pixels and whole renders against an extended-precision
 * model, known points and one another. A test fills a Scene, RequestOf turns it into a request
 * through MakeRenderRequest, and render::Render gives back the image with its status, step counts
 * and last point. Tests of chunks, watchers and pen colours change the request in between. Many
 * numbers rest on one rule: steps count from 0 and the first 101 are not drawn, so Count = 102
 * draws a single point.
 */
#include "render/engine/render.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "bitmap_checks.h"
#include "image_assertions.h"
#include "mpfr_reference.h"
#include "render/engine/read_inputs.h"
#include "rtl/exceptions.h"
#include "single_step.h"

namespace {

using test_support::PixelsNotOf;
using test_support::SameImage;

using render::ParamBlock;
using render::Point3;

// What the c field reads back: 2.66666666666667, not 8/3.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});
// With 101 steps left undrawn, these 10000 steps draw 9899 points.
const ParamBlock kFieldParams{10.0, 28.0, kFieldC, 10000};

// The defaults are a complete picture in white on black, so a test names only the settings it is
// about, and any pixel that is not black was drawn.
struct Scene {
    ParamBlock params = kFieldParams;
    double scaling = 1.0;
    std::int32_t offsetLeft = 0;
    std::int32_t offsetTop = 0;
    // 0, 1 and 2 have a position on the image; other values are allowed and draw nothing.
    std::int32_t plane = 0;
    bool dots = true;
    std::int32_t thickness = 1;
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
    // True stands for fields that could not be read; RequestOf passes it on negated.
    bool failed = false;
};

// The request the main window makes of these settings, into its 640 x 480 view.
render::RenderRequest RequestOf(const Scene& s) {
    const render::WorkingValues values{s.params, s.scaling, s.offsetLeft, s.offsetTop};
    // The drawing type is a number here: 0 for dots and 1 for a line.
    const render::ControlSettings controls{s.foreground, s.background, s.plane, s.dots ? 0 : 1,
                                           s.thickness};
    // The size puts the centre at (320, 240), which the expected positions below rely on. This
    // call throws EOverflow when ten times the scaling does not fit a double.
    return render::MakeRenderRequest(values, controls, !s.failed, 640, 480);
}

render::RenderResult RenderScene(const Scene& s) {
    return render::Render(RequestOf(s));
}

// Keeps the image and drops the rest, so a failed render goes unnoticed here. Tests that care
// about the outcome call RenderScene.
gfx::Bitmap Render(const Scene& s) {
    return RenderScene(s).image;
}

// --- the step itself -------------------------------------------------------------------------

TEST(EulerStep, MatchesAnExtendedPrecisionModelBitForBit) {
    // The loop below takes 20000 steps for each set, whatever its Count says.
    const ParamBlock cases[] = {kFieldParams,
                                {10.0, 28.0, 8.0 / 3.0, 0},
                                {28.0, 46.92, 4.0, 0},
                                {16.0, 45.92, 4.0, 0},
                                {10.0, 60.5, 1.5, 0}};
    for (const ParamBlock& params : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << params.a << " b=" << params.b);
        // Three trajectories start from the same point: the code under test, the reference model,
        // and the same formulas in ordinary double arithmetic.
        Point3 real = render::StartPoint;
        Point3 model = render::StartPoint;
        Point3 plain = render::StartPoint;
        bool plainDiverged = false;
        for (int i = 0; i < 20000; ++i) {
            real = render::EulerStep(real, params);
            model = testing_support::ReferenceStep(model, params);
            // Compared as bit patterns, since == would take 0.0 and -0.0 for equal. Each step
            // starts from the one before, so a difference in the last bit would grow; the ASSERT
            // stops at the first one.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.x), std::bit_cast<std::uint64_t>(model.x))
                << "step " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.y), std::bit_cast<std::uint64_t>(model.y))
                << "step " << i;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(real.z), std::bit_cast<std::uint64_t>(model.z))
                << "step " << i;
            const double ts = render::TimeStep;
            // The braces compute all three coordinates from the old point before the assignment.
            // Updating x first would feed the new x into y and z and give another method.
            plain = {ts * params.a * (plain.y - plain.x) + plain.x,
                     ((params.b - plain.z) * plain.x - plain.y) * ts + plain.y,
                     (plain.x * plain.y - params.c * plain.z) * ts + plain.z};
            // Stays true once the two have parted, even if they should agree again at a later
            // step.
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
    // One step is already done, so 101 more make 102 and `p` is step 101's point, the first one
    // that a render draws.
    for (int i = 1; i <= 101; ++i) {
        p = render::EulerStep(p, kFieldParams);
    }
    EXPECT_NEAR(p.x, -7.5643, 5e-5);
    EXPECT_NEAR(p.y, -12.6267, 5e-5);
    EXPECT_NEAR(p.z, 32.7898, 5e-5);
    // Truncation, not rounding: -75.643 becomes -75 and 327.898 becomes 327. These three numbers
    // give the pixel positions in the first-drawn-point test below.
    EXPECT_EQ(render::ScaledPixel(p.x, 10.0), -75);
    EXPECT_EQ(render::ScaledPixel(p.y, 10.0), -126);
    EXPECT_EQ(render::ScaledPixel(p.z, 10.0), 327);
}

TEST(EulerStep, OverflowingStoreRaisesEOverflow) {
    // The term with `a` reaches about 1e308 * 2e300, far above the largest double of about
    // 1.8e308, so the new x cannot be stored.
    const ParamBlock huge{1e308, 28.0, kFieldC, 0};
    try {
        render::EulerStep({1e300, -1e300, 0.0}, huge);
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "no failure";
    } catch (const rtl::EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
}

// The range applies to the product and not to its factors, so 1e300 times 0 is simply 0. A product
// beyond 32 bits is no error: its low word is kept, and 2^31 turns into the smallest int32.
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
    // 2^62 * 2 is exactly 2^63, the first magnitude refused. The negative side is refused at the
    // same point, although -2^63 itself would fit a 64-bit integer.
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

TEST(Render, FirstDrawnPointLiesWhereEachPlanePutsIt) {
    // Step 101's point scales to (-75, -126, 327). Plane 0 shows x and y from the centre: 320 - 75
    // = 245 and 240 - 126 = 114. Planes 1 and 2 put z across or down, counted from the edge of the
    // image and not from the centre, which gives 327.
    struct Case {
        std::int32_t plane;
        gfx::Point expected;
    } cases[] = {{0, {245, 114}}, {1, {327, 114}}, {2, {245, 327}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        Scene s;
        // The smallest Count that draws anything, so the image has exactly one lit pixel to find.
        s.params.Count = 102;
        s.plane = c.plane;
        const auto image = Render(s);
        const auto lit = PixelsNotOf(image, gfx::kBlack);
        ASSERT_EQ(lit.size(), 1u);
        EXPECT_EQ(lit[0], c.expected);
        EXPECT_EQ(image.Pixel(c.expected.x, c.expected.y), gfx::kWhite);
    }
}

// 101 is the largest Count that still draws nothing, and negative counts behave like 0. The
// background is not black, so the test also shows that the image was filled with it.
TEST(Render, TransientAndCountsWithoutStepsDrawNothing) {
    for (std::int32_t count : {std::numeric_limits<std::int32_t>::min(), -5, 0, 1, 101}) {
        for (bool dots : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (dots ? " dots" : " line"));
            Scene s;
            s.params.Count = count;
            s.dots = dots;
            s.background = gfx::RGB(10, 20, 30);
            const auto image = Render(s);
            EXPECT_TRUE(PixelsNotOf(image, s.background).empty());
        }
    }
}

// A line needs two drawn points, so it starts one step later than dots do: nothing at 102, a first
// segment at 103.
TEST(Render, LineModeStartsAtTheFirstDrawnStep) {
    Scene s;
    s.dots = false;
    s.params.Count = 102;  // a zero-length one-pixel line leaves no mark
    EXPECT_TRUE(PixelsNotOf(Render(s), gfx::kBlack).empty());
    s.params.Count = 103;  // from step 101's point towards step 102's, end left out
    const auto lit = PixelsNotOf(Render(s), gfx::kBlack);
    ASSERT_FALSE(lit.empty());
    // The segment includes its starting pixel, the same position that dots mode lights for step
    // 101.
    EXPECT_EQ(std::count(lit.begin(), lit.end(), gfx::Point{245, 114}), 1);
}

TEST(Render, DefaultRenderDrawsWithinTheImageAndDiffersFromBackground) {
    const Scene s;
    const auto image = Render(s);
    const auto lit = PixelsNotOf(image, gfx::kBlack);
    // Keeps an almost empty picture from passing; the upper bound alone would accept it.
    EXPECT_GT(lit.size(), 1000u);
    EXPECT_LE(lit.size(), 9899u);  // at most one pixel per drawn step
}

// All 9899 points scale to 0, so only the centre and the offsets are left: 320 - 20 = 300 and 240
// + 7 = 247.
TEST(Render, ScalingZeroPutsEveryPointOnTheCentrePlusOffsets) {
    Scene s;
    s.scaling = 0.0;
    s.offsetLeft = -20;
    s.offsetTop = 7;
    const auto lit = PixelsNotOf(Render(s), gfx::kBlack);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], (gfx::Point{300, 247}));
}

// Truncation toward zero treats both signs alike, so a point at 320 + p moves to exactly 320 - p.
// Rounding down would shift the negative side by one pixel and break the match.
TEST(Render, NegativeScalingMirrorsThroughTheCentre) {
    Scene s;
    const auto upright = Render(s);
    s.scaling = -1.0;
    const auto mirrored = Render(s);
    int compared = 0;
    // Row 0 and column 0 are left out because their mirror images, 480 and 640, lie outside the
    // image.
    for (std::int32_t y = 1; y < 480; ++y) {
        for (std::int32_t x = 1; x < 640; ++x) {
            ASSERT_EQ(upright.Pixel(x, y), mirrored.Pixel(640 - x, 480 - y)) << x << "," << y;
            // Counts the lit pixels, since two empty images would also mirror each other.
            compared += upright.Pixel(x, y) != gfx::kBlack;
        }
    }
    EXPECT_GT(compared, 1000);
}

TEST(Render, OffsetsThatMoveEverythingOutLeaveTheBackground) {
    const std::int32_t offsets[][2] = {{2000, 0}, {0, -2000}, {-700, 500}};
    for (const auto& o : offsets) {
        for (bool dots : {true, false}) {
            SCOPED_TRACE(testing::Message() << o[0] << "," << o[1] << (dots ? " dots" : " line"));
            Scene s;
            s.offsetLeft = o[0];
            s.offsetTop = o[1];
            s.dots = dots;
            // Wide lines reach beyond their own pixels, so even their edges must stay off the
            // image. Dots ignore the value.
            s.thickness = 3;
            EXPECT_TRUE(PixelsNotOf(Render(s), gfx::kBlack).empty());
        }
    }
}

// The sum of centre, scaled point and offset is kept in 32 bits without an overflow error. The
// first part wraps it by chance of the trajectory, the second with numbers chosen to land on one
// known pixel.
TEST(Render, PixelSumsWrapAround32Bits) {
    // Offsets at the 32-bit limits: the sums wrap, so the dots land at the far ends of the
    // coordinate range (off the image), while lines between points wrapped past the limit and
    // points that were not cross the whole image.
    Scene s;
    s.offsetTop = std::numeric_limits<std::int32_t>::min();
    EXPECT_TRUE(PixelsNotOf(Render(s), gfx::kBlack).empty());
    s.dots = false;
    EXPECT_FALSE(PixelsNotOf(Render(s), gfx::kBlack).empty());

    // A scaling that puts step 101's px just below 2^31 and an offset that carries the sum
    // past 2^32, back into the image.
    Point3 p = render::StartPoint;
    // Takes 102 steps, from 0 to 101, to reach the only point that `one` draws.
    for (int i = 0; i <= 101; ++i) {
        p = render::EulerStep(p, kFieldParams);
    }
    Scene one;
    one.params.Count = 102;
    // Solves 10 * scaling * p.x = 2^31 - 100. p.x is negative here, so the scaling is negative
    // too.
    one.scaling = (0x1p31 - 100.0) / (10.0 * p.x);
    const double pixelScale = static_cast<double>(10.0L * one.scaling);
    const std::int32_t px = render::ScaledPixel(p.x, pixelScale);
    const std::int32_t py = render::ScaledPixel(p.y, pixelScale);
    // 0x7FFFFF00 is 2^31 - 256, so this confirms that rounding in the scale kept px within reach
    // of the limit.
    ASSERT_GT(px, 0x7FFFFF00);
    one.offsetLeft = std::numeric_limits<std::int32_t>::max();
    // The sum is about 320 + (2^31 - 100) + (2^31 - 1) = 2^32 + 219, which wraps to about 219. It
    // is formed in unsigned arithmetic because signed overflow is undefined in C++.
    const auto wrapped = static_cast<std::int32_t>(320u + static_cast<std::uint32_t>(px) +
                                                   static_cast<std::uint32_t>(one.offsetLeft));
    ASSERT_GE(wrapped, 0);
    ASSERT_LT(wrapped, 640);
    // Chosen so that 240 + py + offsetTop is 100 modulo 2^32, which brings the point back to row
    // 100.
    one.offsetTop = static_cast<std::int32_t>(100u - 240u - static_cast<std::uint32_t>(py));
    const auto lit = PixelsNotOf(Render(one), gfx::kBlack);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0], (gfx::Point{wrapped, 100}));
}

// Thickness 0 and below give the same picture as 1, and 3 must cover more pixels than 1. For dots
// even 6 changes nothing.
TEST(Render, NegativeThicknessDrawsOnePixelLinesAndDotsIgnoreThickness) {
    Scene s;
    s.dots = false;
    s.params.Count = 3000;
    const auto thin = Render(s);
    s.thickness = -4;
    EXPECT_TRUE(SameImage(thin, Render(s)));
    s.thickness = 0;
    EXPECT_TRUE(SameImage(thin, Render(s)));
    s.thickness = 3;
    EXPECT_GT(PixelsNotOf(Render(s), gfx::kBlack).size(), PixelsNotOf(thin, gfx::kBlack).size());

    Scene dots;
    const auto single = Render(dots);
    dots.thickness = 6;
    EXPECT_TRUE(SameImage(single, Render(dots)));
}

TEST(Render, PlaneWithoutAPositionDrawsNothing) {
    for (std::int32_t plane : {-1, 3, 1000}) {
        Scene s;
        s.plane = plane;
        // In C++ -1 % 2 is -1, so planes -1 and 3 are tried with lines and 1000 with dots.
        s.dots = plane % 2 == 0;
        EXPECT_TRUE(PixelsNotOf(Render(s), gfx::kBlack).empty()) << plane;
    }
}

// Points are converted to pixels in the undrawn steps too, and even for plane 7, which has no
// position. That conversion fails in step 9, once a scaled coordinate reaches 2^63.
TEST(Render, DivergingTrajectoryFailsInStepNineLeavingTheBackground) {
    for (std::int32_t plane : {0, 1, 2, 7}) {
        SCOPED_TRACE(plane);
        Scene s;
        s.params.a = 1000.0;
        s.plane = plane;
        s.background = gfx::RGB(1, 2, 3);
        const render::RenderResult result = RenderScene(s);
        EXPECT_EQ(result.status, render::RenderResult::Status::Failed);
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->kind, render::RenderFailure::Kind::InvalidOp);
        EXPECT_EQ(result.failure->message, "Invalid floating point operation");
        EXPECT_EQ(result.failure->step, 9);
        // Steps 0 to 8 were completed, so the number of steps run equals the number of the failing
        // step. None of them is past the undrawn part.
        EXPECT_EQ(result.stepsRun, 9);
        EXPECT_EQ(result.stepsDrawn, 0);
        EXPECT_TRUE(PixelsNotOf(result.image, s.background).empty());
        // Raise turns the recorded failure back into the exception type that belongs to its kind.
        EXPECT_THROW(render::Raise(*result.failure), rtl::EInvalidOp);
    }
}

// With a scale of 0 each pixel value is 0 and the conversion cannot fail. The trajectory then
// grows until a coordinate no longer fits a double, which is another kind of failure.
TEST(Render, ScalingZeroTurnsDivergenceIntoOverflow) {
    Scene s;
    s.params.a = 1000.0;
    s.scaling = 0.0;
    const render::RenderResult result = RenderScene(s);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, render::RenderFailure::Kind::Overflow);
    EXPECT_EQ(result.failure->message, "Floating point overflow");
    EXPECT_THROW(render::Raise(*result.failure), rtl::EOverflow);
}

TEST(Render, FailureAfterTheTransientKeepsEverythingDrawnBeforeIt) {
    for (bool dots : {true, false}) {
        SCOPED_TRACE(dots ? "dots" : "line");
        Scene s;
        s.params.b = 79.785;  // diverges a few hundred steps in
        s.params.Count = 100000;
        s.scaling = 0.1;  // small enough to keep the early steps on the image
        s.dots = dots;
        const render::RenderResult partial = RenderScene(s);
        ASSERT_TRUE(partial.failure);
        EXPECT_EQ(partial.failure->kind, render::RenderFailure::Kind::InvalidOp);
        const std::int32_t failedAt = partial.failure->step;
        // The failure must come after the undrawn steps, or there would be no partial drawing to
        // compare.
        ASSERT_GT(failedAt, render::TransientSteps);
        EXPECT_EQ(partial.stepsRun, failedAt);
        EXPECT_EQ(partial.stepsDrawn, failedAt - render::TransientSteps);

        // Step numbers start at 0, so a Count equal to the failing step ends just before it. Equal
        // images and last points show that the failing step left neither a mark nor its point.
        s.params.Count = failedAt;  // the same steps, completing
        const render::RenderResult complete = RenderScene(s);
        EXPECT_EQ(complete.status, render::RenderResult::Status::Completed);
        EXPECT_TRUE(SameImage(partial.image, complete.image));
        EXPECT_FALSE(PixelsNotOf(partial.image, gfx::kBlack).empty());
        EXPECT_EQ(partial.lastPoint, complete.lastPoint);
    }
}

// Where the work is cut must not show in the image. In line mode this means that the line goes on
// from the last point of the chunk before.
TEST(Render, ChunksDrawWhatOneRunDrawsAndTheWatcherSeesEachChunk) {
    for (bool dots : {true, false}) {
        const Scene s{
            .params = {10.0, 28.0, kFieldC, 5000}, .dots = dots, .thickness = dots ? 1 : 2};
        const gfx::Bitmap whole = Render(s);
        // The sizes lie on both sides of the 101 undrawn steps and of 1024. 5000 is the whole run
        // in one piece, and 9000 is more than there is to do.
        for (std::int32_t chunk : {1, 100, 101, 1023, 1024, 1025, 3000, 5000, 9000}) {
            SCOPED_TRACE(testing::Message() << (dots ? "dots" : "line") << ", chunks of " << chunk);
            render::RenderRequest request = RequestOf(s);
            request.chunkSteps = chunk;
            std::vector<std::int64_t> seen;
            request.watcher = [&](std::int64_t done, std::int64_t total) {
                EXPECT_EQ(total, 5000);
                seen.push_back(done);
                // True lets the render go on.
                return true;
            };
            const render::RenderResult result = render::Render(request);
            EXPECT_EQ(result.status, render::RenderResult::Status::Completed);
            EXPECT_TRUE(SameImage(whole, result.image));
            // The division rounds up, because a shorter last chunk is reported as well: chunks of
            // 1024 give 6023 / 1024 = 5 calls, and 9000 gives one.
            ASSERT_EQ(seen.size(), static_cast<std::size_t>((5000 + chunk - 1) / chunk));
            EXPECT_EQ(seen.front(), std::min(chunk, 5000));
            EXPECT_EQ(seen.back(), 5000);
        }
    }
}

TEST(Render, AWatcherThatSaysStopEndsItAtThatChunk) {
    render::RenderRequest request = RequestOf(Scene{});
    request.chunkSteps = 1000;
    int calls = 0;
    // False on the third call. The chunk just reported is kept, so 3 * 1000 steps count as run.
    request.watcher = [&](std::int64_t, std::int64_t) { return ++calls < 3; };
    const render::RenderResult result = render::Render(request);
    EXPECT_EQ(result.status, render::RenderResult::Status::Interrupted);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(result.stepsRun, 3000);

    Scene first3000;
    first3000.params.Count = 3000;
    // An interrupted image is a proper picture of the steps that were done, the same as a render
    // with that Count.
    EXPECT_TRUE(SameImage(result.image, Render(first3000)));
}

TEST(Render, PenColourChangesBetweenChunks) {
    Scene s;
    s.params.Count = 2101;  // 2000 drawn steps: the first thousand red, the rest green
    render::RenderRequest request = RequestOf(s);
    // The first chunk has 101 undrawn steps and 1000 drawn ones, and the second draws the
    // remaining 1000.
    request.chunkSteps = 1101;
    std::vector<std::int32_t> asked;
    // Called once for each chunk with the number of its first step, here 0 and 1101.
    request.penColour = [&](std::int32_t firstStep) {
        asked.push_back(firstStep);
        return firstStep == 0 ? gfx::RGB(255, 0, 0) : gfx::RGB(0, 255, 0);
    };
    const gfx::Bitmap image = render::Render(request).image;
    EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 1101}));

    // Each colour covers exactly the pixels of its steps drawn last.
    Scene firstPart = s;
    firstPart.params.Count = 1101;
    const gfx::Bitmap red = Render(firstPart);
    const gfx::Bitmap all = Render(s);
    std::size_t reds = 0;
    std::size_t greens = 0;
    for (std::int32_t y = 0; y < 480; ++y) {
        for (std::int32_t x = 0; x < 640; ++x) {
            const gfx::Colour c = image.Pixel(x, y);
            // Changing the colour must not change which pixels are drawn.
            ASSERT_EQ(c == gfx::kBlack, all.Pixel(x, y) == gfx::kBlack) << x << "," << y;
            reds += c == gfx::RGB(255, 0, 0);
            greens += c == gfx::RGB(0, 255, 0);
            // Checked in one direction only: a red pixel must come from the first part, but a
            // pixel of the first part may have been painted green later.
            if (c == gfx::RGB(255, 0, 0)) {
                ASSERT_EQ(red.Pixel(x, y), gfx::kWhite) << x << "," << y;
            }
        }
    }
    EXPECT_GT(reds, 100u);
    EXPECT_GT(greens, 100u);
}

// Unreadable fields are no failure of the render itself: it completes with no steps and a
// full-sized image of plain background, although Count is still 10000.
TEST(Render, ConversionFailureGivesANewBackgroundImageAndNoSteps) {
    Scene s;
    s.failed = true;
    s.background = gfx::RGB(200, 100, 50);
    const render::RenderResult result = RenderScene(s);
    EXPECT_EQ(result.status, render::RenderResult::Status::Completed);
    EXPECT_EQ(result.image.Width(), 640);
    EXPECT_EQ(result.image.Height(), 480);
    EXPECT_EQ(result.stepsRun, 0);
    EXPECT_TRUE(PixelsNotOf(result.image, s.background).empty());
}

// stepsRun counts the undrawn steps as well, so the two differ by 101 once Count is past them.
// Neither goes below 0 for a negative Count.
TEST(Render, DrawsCountLessTheTransientSteps) {
    for (std::int32_t count : {-3, 0, 101, 102, 10000}) {
        Scene s;
        s.params.Count = count;
        const render::RenderResult result = RenderScene(s);
        EXPECT_EQ(result.stepsRun, std::max(count, 0)) << count;
        EXPECT_EQ(result.stepsDrawn, std::max(count - 101, 0)) << count;
    }
}

// Ten times 1e308 does not fit a double. The exception comes from making the request, so there is
// no result whose failure could be read.
TEST(MakeRenderRequest, ScaleOverflowIsTheFirstFailureOfARender) {
    Scene s;
    s.scaling = 1e308;
    try {
        RequestOf(s);
        FAIL() << "no failure";
    } catch (const rtl::EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    s.failed = true;  // made whether or not the fields were read
    EXPECT_THROW(RequestOf(s), rtl::EOverflow);
}

TEST(MakeRenderRequest, PixelScaleIsTenTimesTheScalingValue) {
    Scene s;
    s.scaling = 0.7;
    // The product is formed in long double and rounded to a double once, at the end.
    EXPECT_EQ(RequestOf(s).pixelScale, static_cast<double>(10.0L * 0.7L));
}

// The counts go up, so `stepped` carries on from where the last one stopped: 1, 2, 1500 and then
// 4000 steps in all.
TEST(Render, FollowsTheSameTrajectoryAsSingleSteps) {
    Point3 stepped = render::StartPoint;
    std::int32_t steps = 0;
    for (std::int32_t count : {1, 2, 1500, 4000}) {
        while (steps < count) {
            stepped = render::EulerStep(stepped, kFieldParams);
            ++steps;
        }
        // Filled in by hand without MakeRenderRequest. The last point depends on the parameters
        // and Count, not on the image, so a small one will do.
        render::RenderRequest request;
        request.params = kFieldParams;
        request.params.Count = count;
        request.width = 64;
        request.height = 48;
        EXPECT_EQ(render::Render(request).lastPoint, stepped) << count;
    }
}

}  // namespace
