// A density render made in passes against one made at once, and the framing that fits a
// picture to its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "render/engine/framing.h"
#include "render/engine/progressive_density.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/pictures/shortest_double.h"

namespace {

using render::Plane;

// The bits of the double that the text 2.66666666666667 reads as: eight steps of the last place
// above 8/3, whose pattern ends in 5555. Giving the bits keeps decimal parsing out of these tests.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

// Gives the tests a common density request. What is not set here, such as view and supersample,
// keeps its default until a test overrides it.
render::RenderRequest DensityRequest(std::int32_t count, std::int32_t trajectories,
                                     std::int32_t threads) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, count};
    request.pixelScale = 40;
    request.offsetTop = -100;
    request.type = render::DrawType::Density;
    request.trajectories = trajectories;
    request.threads = threads;
    request.width = 240;
    request.height = 180;
    return request;
}

struct PassCase {
    const char* name;
    std::int32_t count;
    std::int32_t trajectories;
    std::int32_t threads;
    std::optional<render::ViewAngles> view;
    std::int32_t supersample;
    std::vector<std::int64_t> passes;  // the totals asked for in turn, before the whole Count
};

TEST(ProgressiveDensity, PassesCountExactlyWhatOneRenderCounts) {
    // The totals are chosen for their edges: 300'007 over 8 trajectories leaves 7 steps over,
    // 120'003 over 5 leaves 3, and 250 over 8 gives a trajectory at most 32 steps.
    const std::vector<PassCase> cases{
        {"one trajectory", 200'000, 1, 1, std::nullopt, 1, {50, 101, 5'000, 150'000}},
        {"eight on two threads, uneven shares", 300'007, 8, 2, std::nullopt, 1, {1'000, 99'999}},
        {"five, odd lanes, a view", 120'003, 5, 3, render::ViewAngles{30, 20, 0}, 1, {7, 60'000}},
        {"anti-aliased", 100'000, 4, 2, render::ViewAngles{0, 90, 0}, 3, {30'000}},
        {"a pass past the Count", 10'000, 3, 2, std::nullopt, 1, {1'000'000}},
        {"Count within the transient", 250, 8, 2, std::nullopt, 1, {100}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        render::RenderRequest request = DensityRequest(c.count, c.trajectories, c.threads);
        request.view = c.view;
        request.density.supersample = c.supersample;
        const render::RenderResult once = render::Render(request);
        render::ProgressiveDensity passes(request);
        // The flag stays false, so a false result from Advance here would mean that a pass ended
        // early for some other reason.
        const std::atomic<bool> stop{false};
        // Each total is cumulative, not an increment: after 50 and then 101, the second pass has
        // 51 steps to add.
        for (const std::int64_t total : c.passes) {
            EXPECT_TRUE(passes.Advance(total, stop));
        }
        // When an earlier pass already asked for more than the Count, nothing is left to do here,
        // and the call must still return true.
        EXPECT_TRUE(passes.Advance(passes.TotalSteps(), stop));
        EXPECT_TRUE(passes.Finished());
        EXPECT_EQ(passes.StepsDone(), once.stepsRun);
        // Compares the whole array of pixel counts, so a step lost or run twice at the border of
        // two passes shows up even if the totals agree.
        EXPECT_EQ(passes.Counts().counts, once.counts.counts);
    }
}

TEST(ProgressiveDensity, AFailingTrajectoryIsReportedAsRenderReportsItWithTheCountsBeforeIt) {
    for (const std::int32_t trajectories : {1, 3}) {
        SCOPED_TRACE(trajectories);
        render::RenderRequest request = DensityRequest(2'000'000, trajectories, 2);
        // This value makes the run fail before its end; the assertion on once.failure below
        // confirms that it does.
        request.params.a = 1000;
        request.pixelScale = 1;
        const render::RenderResult once = render::Render(request);
        ASSERT_TRUE(once.failure);
        render::ProgressiveDensity passes(request);
        const std::atomic<bool> stop{false};
        // The results of both calls go unchecked, because the failure may fall in either pass. The
        // outcome is read from Finished and Failure instead.
        passes.Advance(500, stop);
        passes.Advance(passes.TotalSteps(), stop);
        // A run ended by a failure counts as finished too, although steps of the Count remain.
        ASSERT_TRUE(passes.Finished());
        const std::optional<render::RenderFailure> failure = passes.Failure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->step, once.failure->step);
        EXPECT_EQ(failure->message, once.failure->message);
        // With three trajectories on two threads, the order in which threads get to a failure must
        // not decide which trajectory is named.
        EXPECT_EQ(failure->trajectory, once.failure->trajectory);
        EXPECT_EQ(passes.Counts().counts, once.counts.counts);
    }
}

TEST(ProgressiveDensity, AStoppedPassGoesOnWhereEachTrajectoryGotTo) {
    // The Count has to be large enough that the run is still going when the stopper wakes after 20
    // milliseconds; on a much faster machine a small one would finish first and fail the test.
    const render::RenderRequest request = DensityRequest(30'000'000, 8, 2);
    render::ProgressiveDensity passes(request);
    std::atomic<bool> stop{false};
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.store(true);
    });
    EXPECT_FALSE(passes.Advance(passes.TotalSteps(), stop));
    EXPECT_FALSE(passes.Finished());
    EXPECT_LT(passes.StepsDone(), passes.TotalSteps());
    // The stopper must be done before the flag is cleared. A store of true arriving later would
    // stop the second pass as well.
    stopper.join();
    stop.store(false);
    EXPECT_TRUE(passes.Advance(passes.TotalSteps(), stop));
    // Equal counts show that the resumed pass neither repeated nor skipped steps of the
    // trajectories that were interrupted midway.
    EXPECT_EQ(passes.Counts().counts, render::Render(request).counts.counts);
}

TEST(ProgressiveDensity, TrajectoriesAreSetUpOnlyWhenAPassReachesThem) {
    // As many trajectories as steps, so one step for each. Setting them all up in the constructor
    // would cost time and memory before any pass is asked for.
    render::RenderRequest request = DensityRequest(100'000'000, 100'000'000, 2);
    render::ProgressiveDensity many(request);
    EXPECT_EQ(many.TrajectoriesSetUp(), 0);
    EXPECT_FALSE(many.Finished());
    EXPECT_FALSE(many.Failure());
    // The flag is set before the call, so Advance has to look at it before it sets up its first
    // trajectory.
    const std::atomic<bool> stopped{true};
    EXPECT_FALSE(many.Advance(many.TotalSteps(), stopped));
    EXPECT_EQ(many.TrajectoriesSetUp(), 0);
    EXPECT_EQ(many.StepsDone(), 0);

    // Past the Count the trajectories would have no step: none of them is set up.
    request = DensityRequest(1'000, 2'147'483'647, 2);
    render::ProgressiveDensity past(request);
    const std::atomic<bool> go{false};
    EXPECT_TRUE(past.Advance(past.TotalSteps(), go));
    EXPECT_TRUE(past.Finished());
    // 1'000 steps spread over 2'147'483'647 trajectories give one step to 1'000 of them and none
    // to the rest, so the set-up count equals the Count.
    EXPECT_EQ(past.TrajectoriesSetUp(), 1'000);
    EXPECT_EQ(past.StepsDone(), 1'000);
    EXPECT_EQ(past.Counts().counts, render::Render(request).counts.counts);
}

// The lit pixels' bounds in the image.
struct LitBox {
    // The start values lie outside any image, so the first lit pixel replaces all four. If no
    // pixel is lit, left stays greater than right. The bounds are inclusive.
    std::int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

LitBox LitBoxOf(const render::DensityCounts& counts) {
    LitBox box;
    for (std::int32_t y = 0; y < counts.height; ++y) {
        for (std::int32_t x = 0; x < counts.width; ++x) {
            if (counts.At(x, y) != 0) {
                box = {std::min(box.left, x), std::max(box.right, x), std::min(box.top, y),
                       std::max(box.bottom, y)};
            }
        }
    }
    return box;
}

struct FitCase {
    const char* name;
    Plane plane;
    std::optional<render::ViewAngles> view;
    std::int32_t trajectories;
};

TEST(FitFraming, CentresEveryDrawnStepWithinTheMarginAndFillsOneSide) {
    const std::vector<FitCase> cases{
        {"x-y", Plane::XY, std::nullopt, 1},
        {"z-y, from the edge", Plane::ZY, std::nullopt, 1},
        {"x-z, from the edge", Plane::XZ, std::nullopt, 8},
        {"turned", Plane::XY, render::ViewAngles{40, -25, 10}, 8},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        render::RenderRequest request = DensityRequest(400'000, c.trajectories, 2);
        request.plane = c.plane;
        request.view = c.view;
        request.width = 400;
        request.height = 300;
        const std::optional<render::Framing> framing = render::FitFraming(request);
        ASSERT_TRUE(framing);
        EXPECT_LE(render::ShortestText(framing->scaling).size(), 5u);  // "0.123", "12.3"
        // The framing holds the scaling as the field would show it, and the request needs it
        // converted. The framing replaces the scale and offset that DensityRequest put in.
        request.pixelScale = render::RenderPixelScale(framing->scaling);
        request.offsetLeft = framing->offsetLeft;
        request.offsetTop = framing->offsetTop;
        const render::RenderResult result = render::Render(request);
        std::uint64_t counted = 0;
        // Each drawn step inside the image adds one to a pixel. A step that fell outside would
        // leave this sum below stepsDrawn.
        for (const std::uint32_t n : result.counts.counts) {
            counted += n;
        }
        EXPECT_EQ(counted, static_cast<std::uint64_t>(result.stepsDrawn));  // none outside
        const LitBox box = LitBoxOf(result.counts);
        // The margin is a twentieth of the smaller side, on every side.
        const std::int32_t marginX = std::min(request.width, request.height) / 20;
        const std::int32_t marginY = marginX;
        // For 400 by 300 the margin is 15, so columns 14 to 385 and rows 14 to 285 are accepted,
        // which leaves a pixel for rounding.
        EXPECT_GE(box.left, marginX - 1);
        EXPECT_LE(box.right, request.width - marginX);
        EXPECT_GE(box.top, marginY - 1);
        EXPECT_LE(box.bottom, request.height - marginY);
        // Centred to a pixel or two, and one side within 2% of its room (three digits of scale).
        EXPECT_LE(std::abs(box.left + box.right - request.width), 4);
        EXPECT_LE(std::abs(box.top + box.bottom - request.height), 4);
        // A box from column 15 to 384 spans 369 of the 370 pixels of room, a fill of about 0.997.
        // The larger fill is tested, since the picture's proportions let one side limit the scale.
        const double fillX = (box.right - box.left) / double(request.width - 2 * marginX);
        const double fillY = (box.bottom - box.top) / double(request.height - 2 * marginY);
        EXPECT_GT(std::max(fillX, fillY), 0.97);
    }
}

TEST(FitFraming, NoneWhereNothingWouldBeDrawn) {
    render::RenderRequest request = DensityRequest(100'000, 1, 1);
    // Without a plane and without a view there is no projection to fit, so the result is empty
    // rather than some default framing.
    request.plane = Plane::None;
    EXPECT_FALSE(render::FitFraming(request));
    request = DensityRequest(100, 1, 1);  // all transient
    EXPECT_FALSE(render::FitFraming(request));
}

}  // namespace
