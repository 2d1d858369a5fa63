// --fit: the framing computed from an extent by hand, and whole renders framed by it, whose
// drawn pixels must keep the margin on every side and reach it on one axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/parsing/options.h"
#include "render/engine/framing.h"
#include "rtl/conversions.h"
#include "run/fitting.h"
#include "run/settings/field_reading.h"

namespace {

TEST(FramingOf, FitsTheExtentWithinTheMarginOnTheTighterAxis) {
    struct Case {
        render::DrawnExtent extent;
        std::int32_t width;
        std::int32_t height;
        double margin;
        double scaling;
        std::int32_t left;
        std::int32_t top;
    };
    // Ten pixels a unit at scaling 1: [-10, 10] across a 640-wide image less 2 × 24 pixels of
    // margin is 592 / 20 / 10 = 2.96; the height leaves more room.
    const render::DrawnExtent centred{-10, 10, -5, 5, false, false, false};
    const render::DrawnExtent offCentre{0, 20, 10, 20, false, false, false};
    const render::DrawnExtent zAcross{0, 50, -5, 5, true, false, false};
    for (const Case& c : std::vector<Case>{
             {centred, 640, 480, 0.05, 2.96, 0, 0},
             {centred, 640, 480, 0.0, 3.2, 0, 0},
             // An odd side's middle falls half way along a pixel, and rounds to the next.
             {centred, 641, 481, 0.05, 2.96, 1, 1},
             // Down to three digits, never up: 592 / 20 / 10 / 3 = 0.98666...
             {{-30, 30, -5, 5, false, false, false}, 640, 480, 0.05, 0.986, 0, 0},
             // Centred: the middle of the extent, 10 × 2.96 × 1 and 15 × 2.96, moves to 0.
             {offCentre, 640, 480, 0.05, 2.96, -296, -444},
             // z across starts at the left edge: its middle, 25 units × 11.8, goes to 320.
             {zAcross, 640, 480, 0.05, 1.18, 25, 0}}) {
        const std::optional<render::Framing> framing =
            render::FramingOf(c.extent, c.width, c.height, c.margin);
        ASSERT_TRUE(framing);
        EXPECT_DOUBLE_EQ(framing->scaling, c.scaling);
        EXPECT_EQ(framing->offsetLeft, c.left);
        EXPECT_EQ(framing->offsetTop, c.top);
    }
    EXPECT_FALSE(render::FramingOf(render::DrawnExtent{}, 640, 480, 0.05));
}

// The pixels lit by a render of these arguments with --fit, as [left, right] × [top, bottom].
struct Lit {
    std::int32_t left = 1 << 30;
    std::int32_t right = -1;
    std::int32_t top = 1 << 30;
    std::int32_t bottom = -1;
};

Lit RenderFitted(std::vector<std::string> args) {
    rtl::SetDecimalSeparator('.');
    args.insert(args.end(), {"--fit", "-o", "x.png"});
    run::RunOptions options =
        cli::ParseOptions(args, run::InitialSettings(),
                          [](const std::string&) { return std::vector<render::PngText>{}; });
    EXPECT_FALSE(run::FitToImage(options, {}));
    render::RenderRequest request = run::ReadSettings(options.settings);
    request.density.keepCounts = true;
    const render::RenderResult result = render::Render(request);
    Lit lit;
    for (std::int32_t y = 0; y < request.height; ++y) {
        for (std::int32_t x = 0; x < request.width; ++x) {
            const bool on = request.type == render::DrawType::Density
                                ? result.counts.At(x, y) != 0
                                : result.image.Row(y)[x] != gfx::PixelOf(request.background);
            if (on) {
                lit = {std::min(lit.left, x), std::max(lit.right, x), std::min(lit.top, y),
                       std::max(lit.bottom, y)};
            }
        }
    }
    return lit;
}

TEST(Fit, EveryPlaneViewAndTypeKeepsTheMarginAndFillsOneAxis) {
    const std::vector<std::vector<std::string>> cases{
        {"--type", "density", "--count", "200000"},
        {"--type", "density", "--count", "200000", "--trajectories", "3"},
        {"--plane", "z-y", "--count", "50000"},
        {"--plane", "x-z", "--type", "line", "--count", "50000"},
        {"--view", "35,-65", "--type", "density", "--count", "200000", "--aa", "2"},
        {"--view", "120,10,30", "--count", "50000", "--size", "300x700"},
        {"-a", "12", "-b", "40", "--count", "50000", "--size", "1000x200"},
    };
    for (const std::vector<std::string>& args : cases) {
        std::string described;
        for (const std::string& arg : args) {
            described += arg + " ";
        }
        SCOPED_TRACE(described);
        const Lit lit = RenderFitted(args);
        const std::int32_t width = [&] {
            const auto at = std::find(args.begin(), args.end(), "--size");
            return at == args.end() ? 640 : std::stoi(*(at + 1));
        }();
        const std::int32_t height = [&] {
            const auto at = std::find(args.begin(), args.end(), "--size");
            return at == args.end() ? 480 : std::stoi(at[1].substr(at[1].find('x') + 1));
        }();
        const double margin = 0.05 * std::min(width, height);
        EXPECT_GE(lit.left, margin - 1);
        EXPECT_GE(lit.top, margin - 1);
        EXPECT_LE(lit.right, width - margin);
        EXPECT_LE(lit.bottom, height - margin);
        // Three significant digits and whole offsets cost at most about 1 % of the room.
        const double across = (lit.right - lit.left + 1) / (width - 2 * margin);
        const double down = (lit.bottom - lit.top + 1) / (height - 2 * margin);
        EXPECT_GT(std::max(across, down), 0.985);
    }
}

}  // namespace
