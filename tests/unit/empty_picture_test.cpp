// The words for a picture that shows no drawn step, judged on real renders.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "render/engine/render.h"
#include "run/empty_picture.h"

namespace {

// One render and the words expected for it. A text of nullopt means nothing is to be said; `what`
// only names the row in a failure.
struct EmptyCase {
    const char* what;
    render::DrawType type;
    std::int32_t count;
    std::int32_t trajectories;
    std::int32_t offsetLeft;
    gfx::Colour foreground;
    std::optional<std::string> text;
    // Last and with a default, so a row gives it only to have the counts dropped.
    bool keepCounts = true;
};

const std::string kOutside = "no drawn step falls inside the picture";

class EmptyPicture : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyPicture, IsToldByItsSteps) {
    const EmptyCase& c = GetParam();
    // Fields not set below keep the request's defaults, so rows differ only by what the table
    // gives.
    render::RenderRequest request;
    request.width = 64;
    request.height = 48;
    request.type = c.type;
    request.params.Count = c.count;
    request.trajectories = c.trajectories;
    request.offsetLeft = c.offsetLeft;
    request.foreground = c.foreground;
    request.density.keepCounts = c.keepCounts;
    EXPECT_EQ(run::EmptyPictureText(render::Render(request), request), c.text) << c.what;
}

// The limit is 101 steps for each trajectory: a count of 101 in one trajectory draws nothing, and
// 20000 steps over 200 trajectories are 100 each, so none draws either, while over 4 they are 5000
// each. An offset of 100000 pixels puts everything far beyond a picture 64 wide.
INSTANTIATE_TEST_SUITE_P(
    Renders, EmptyPicture,
    testing::Values(
        EmptyCase{"drawn", render::DrawType::Dots, 20000, 1, 0, gfx::kWhite, std::nullopt},
        EmptyCase{"lines", render::DrawType::Line, 20000, 1, 0, gfx::kWhite, std::nullopt},
        EmptyCase{"counted", render::DrawType::Density, 20000, 4, 0, gfx::kWhite, std::nullopt},
        EmptyCase{"transient", render::DrawType::Dots, 101, 1, 0, gfx::kWhite,
                  "no step was drawn: all 101 steps are inside the first 101, which are never "
                  "drawn"},
        EmptyCase{"one step", render::DrawType::Line, 1, 1, 0, gfx::kWhite,
                  "no step was drawn: the one step is inside the first 101, which are never "
                  "drawn"},
        EmptyCase{"no count", render::DrawType::Dots, 0, 1, 0, gfx::kWhite,
                  "no step was drawn: the count is 0"},
        EmptyCase{"short trajectories", render::DrawType::Density, 20000, 200, 0, gfx::kWhite,
                  "no step was drawn: every trajectory is inside its first 101 steps, which "
                  "are never drawn"},
        EmptyCase{"dots outside", render::DrawType::Dots, 20000, 1, 100000, gfx::kWhite, kOutside},
        EmptyCase{"lines outside", render::DrawType::Line, 20000, 1, 100000, gfx::kWhite, kOutside},
        EmptyCase{"counts outside", render::DrawType::Density, 20000, 4, 100000, gfx::kWhite,
                  kOutside},
        // A density picture whose counts became its pixels, told by the pixels.
        EmptyCase{"pixels outside", render::DrawType::Density, 20000, 4, 100000, gfx::kWhite,
                  kOutside, false},
        EmptyCase{"pixels counted", render::DrawType::Density, 20000, 1, 0, gfx::kWhite,
                  std::nullopt, false},
        // Drawn in the background's colour: the pixels cannot tell, so nothing is said.
        EmptyCase{"unseen", render::DrawType::Dots, 20000, 1, 0, gfx::kBlack, std::nullopt}));

TEST(EmptyPicture, AStoppedOrFailedRenderIsNotJudged) {
    render::RenderRequest request;
    // Fewer than the 101 steps that are never drawn, so a render judged in spite of its status
    // would get a text here, and the nullopt below must come from the status.
    request.params.Count = 50;
    // Returning false asks the render to stop; chunks of 10 steps let it be asked well before the
    // 50 are done.
    request.watcher = [](std::int64_t, std::int64_t) { return false; };
    request.chunkSteps = 10;
    const render::RenderResult stopped = render::Render(request);
    ASSERT_EQ(stopped.status, render::RenderResult::Status::Interrupted);
    EXPECT_EQ(run::EmptyPictureText(stopped, request), std::nullopt);
}

}  // namespace
