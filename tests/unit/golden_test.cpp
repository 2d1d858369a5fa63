// Whole renders against committed golden images. The golden files are recorded from a model
// that shares nothing with the render: the MPFR step, its own truncation and 32-bit wrapping
// sums, and the pixel-by-pixel line oracle. QUIVVEL_UPDATE_GOLDEN=1 records them again from
// that model, so a fault in the render can never be recorded as the expected picture.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "golden.h"
#include "line_oracle.h"
#include "mpfr_reference.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"

namespace {

using test_support::GoldenFolders;
using test_support::LinePoint;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// What the c field reads back: 2.66666666666667, not 8/3.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

enum class Plane { XY, ZY, XZ };

// A render described by plain numbers, read both by the model and (through a RenderRequest)
// by the render.
struct Scene {
    double a = 10.0, b = 28.0, c = kFieldC;
    std::int32_t count = 10000;
    double pixelScale = 10.0;
    std::int32_t offsetLeft = 0, offsetTop = 0;
    Plane plane = Plane::XY;
    bool line = false;
    std::int32_t thickness = 1;
    std::uint32_t foreground = 0xFFFFFF;  // 0x00BBGGRR, as the program passes colours
    std::uint32_t background = 0x000000;
    std::int32_t width = 640, height = 480;
};

struct GoldenCase {
    const char* name;  // also the golden file's stem
    Scene scene;
    // The default render is asked for as the windows ask for it: from the field texts the
    // main window starts with, through the reading step.
    bool fromStartingFields = false;
    // How many pixels the model's picture inks, so that neither model nor file is trivially
    // blank (or, where the picture is meant to be blank, that it is).
    std::int64_t inkedAtLeast = 0;
    std::int64_t inkedAtMost = std::numeric_limits<std::int64_t>::max();
};

void PrintTo(const GoldenCase& c, std::ostream* out) {
    *out << c.name;
}

// --- the model --------------------------------------------------------------------------------

// trunc(value * scale) with the product rounded to 64 bits, as a signed 64-bit integer.
std::int64_t ModelTruncatedProduct(double value, double scale) {
    testing_support::Extended64 v(value), s(scale), product;
    testing_support::Mul(product, v, s);
    EXPECT_TRUE(mpfr_fits_slong_p(product.get(), MPFR_RNDZ)) << value << " * " << scale;
    return mpfr_get_si(product.get(), MPFR_RNDZ);
}

// The low 32 bits of a + b + c, as two's complement.
std::int64_t Wrapped(std::int64_t a, std::int64_t b, std::int64_t c) {
    const auto sum = static_cast<std::uint32_t>(static_cast<std::uint64_t>(a + b + c));
    return sum >= 0x80000000u ? std::int64_t{sum} - 0x100000000 : std::int64_t{sum};
}

// Where every step's point lands, step 0 first.
std::vector<LinePoint> ModelPositions(const Scene& s) {
    const render::ParamBlock params{s.a, s.b, s.c, s.count};
    render::Point3 p{0.1, 0.0, 0.0};
    std::vector<LinePoint> positions;
    for (std::int32_t i = 0; i < s.count; ++i) {
        p = testing_support::ReferenceStep(p, params);
        const std::int64_t px = ModelTruncatedProduct(p.x, s.pixelScale);
        const std::int64_t py = ModelTruncatedProduct(p.y, s.pixelScale);
        const std::int64_t pz = ModelTruncatedProduct(p.z, s.pixelScale);
        const std::int64_t hw = s.width / 2, hh = s.height / 2;
        switch (s.plane) {
            case Plane::XY:
                positions.push_back({Wrapped(hw, px, s.offsetLeft), Wrapped(hh, py, s.offsetTop)});
                break;
            case Plane::ZY:
                positions.push_back({Wrapped(0, pz, s.offsetLeft), Wrapped(hh, py, s.offsetTop)});
                break;
            case Plane::XZ:
                positions.push_back({Wrapped(hw, px, s.offsetLeft), Wrapped(0, pz, s.offsetTop)});
                break;
        }
    }
    return positions;
}

gfx::PixelWord WordOf(std::uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// The picture: background, then from step 101 on a dot at each point, or a line from step
// 101's point to itself and on from point to point.
gfx::Bitmap ModelPicture(const Scene& s) {
    constexpr std::size_t kFirstDrawn = 101;
    gfx::Bitmap picture(s.width, s.height);
    const gfx::PixelWord background = WordOf(s.background), ink = WordOf(s.foreground);
    for (std::int32_t y = 0; y < s.height; ++y) {
        for (std::int32_t x = 0; x < s.width; ++x) {
            picture.Row(y)[x] = background;
        }
    }
    const std::vector<LinePoint> positions = ModelPositions(s);
    for (std::size_t i = kFirstDrawn; i < positions.size(); ++i) {
        const LinePoint p = positions[i];
        if (!s.line) {
            if (p.x >= 0 && p.x < s.width && p.y >= 0 && p.y < s.height) {
                picture.Row(static_cast<std::int32_t>(p.y))[p.x] = ink;
            }
            continue;
        }
        const LinePoint from = positions[i == kFirstDrawn ? i : i - 1];
        for (const auto& [x, y] :
             test_support::LinePixels(s.width, s.height, s.thickness, from, p)) {
            picture.Row(static_cast<std::int32_t>(y))[x] = ink;
        }
    }
    return picture;
}

std::int64_t InkedPixels(const gfx::Bitmap& picture, const Scene& s) {
    std::int64_t inked = 0;
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            inked += picture.Row(y)[x] == WordOf(s.foreground);
        }
    }
    return inked;
}

// --- the render -------------------------------------------------------------------------------

render::RenderRequest RequestOf(const Scene& s) {
    render::RenderRequest request;
    request.params = {s.a, s.b, s.c, s.count};
    request.pixelScale = s.pixelScale;
    request.offsetLeft = s.offsetLeft;
    request.offsetTop = s.offsetTop;
    request.plane = s.plane == Plane::XY   ? render::Plane::XY
                    : s.plane == Plane::ZY ? render::Plane::ZY
                                           : render::Plane::XZ;
    request.type = s.line ? render::DrawType::Line : render::DrawType::Dots;
    request.thickness = s.thickness;
    request.foreground = gfx::Colour{s.foreground};
    request.background = gfx::Colour{s.background};
    request.width = s.width;
    request.height = s.height;
    return request;
}

render::RenderRequest StartingFieldsRequest() {
    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    const render::FieldTexts texts = render::CreationFieldTexts(values);
    const render::ReadOutcome outcome = render::ReadRenderInputs(texts, '.', values);
    EXPECT_TRUE(outcome.AllRead()) << outcome.message;
    return render::MakeRenderRequest(values, render::ControlSettings{}, outcome.AllRead(), 640,
                                     480);
}

GoldenFolders Folders() {
    return {QUIVVEL_GOLDEN_DIR, QUIVVEL_GOLDEN_OUTPUT_DIR};
}

// clang-format off
const GoldenCase kCases[] = {
    // White dots on black, 640 x 480, scale 10, no offsets, the x-y plane.
    {"default_dots", {}, true, 5000},
    // A round-ended pen three pixels wide on the x-z plane (no half height added to z), in
    // colours whose channels all differ.
    {"wide_line_xz", {.count = 800, .pixelScale = 1.5, .plane = Plane::XZ, .line = true,
                      .thickness = 3, .foreground = 0x3080FF, .background = 0x402010,
                      .width = 96, .height = 80}, false, 500},
    // Every x wraps past the 32-bit limit, to about -2^31 or, for points left of the
    // centre's -32, about 2^31 - 1: no point is in the image, but the steps that jump between
    // the two ends draw lines right across it.
    {"offset_left_max", {.count = 3000, .pixelScale = 2.0, .offsetLeft = kMax, .line = true,
                         .width = 64, .height = 96}, false, 64},
    // The same in y on the z-y plane with an even pen, whose segments run along pixel
    // corners: bars four pixels wide from the top of the image to the bottom.
    {"offset_top_max_zy", {.count = 1200, .pixelScale = 2.0, .offsetLeft = -20,
                           .offsetTop = kMax, .plane = Plane::ZY, .line = true,
                           .thickness = 4, .foreground = 0x00FFFF, .width = 64, .height = 64},
                          false, 4 * 64},
    // Both offsets at the lowest limit: every dot wraps to the far ends and none shows.
    {"offset_limits_dots", {.count = 3000, .offsetLeft = kMin, .offsetTop = kMin,
                            .width = 64, .height = 48}, false, 0, 0},
};
// clang-format on

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, RenderEqualsTheGoldenImage) {
    const GoldenCase& c = GetParam();
    const std::string file = std::string(c.name) + ".png";
    const gfx::Bitmap model = ModelPicture(c.scene);
    const std::int64_t inked = InkedPixels(model, c.scene);
    EXPECT_GE(inked, c.inkedAtLeast) << "the model draws too little";
    EXPECT_LE(inked, c.inkedAtMost) << "the model draws too much";
    if (test_support::GoldenUpdateRequested()) {
        test_support::RecordGolden(model, file, Folders());
    }

    const render::RenderRequest request =
        c.fromStartingFields ? StartingFieldsRequest() : RequestOf(c.scene);
    const render::RenderResult result = render::Render(request);
    ASSERT_EQ(result.status, render::RenderResult::Status::Completed);
    const std::string renderDiffers =
        test_support::CompareWithGolden(result.image, file, Folders());
    EXPECT_TRUE(renderDiffers.empty()) << renderDiffers;

    // The committed file is still what the model gives: neither has changed without the other.
    gfx::Bitmap committed;
    ASSERT_NO_THROW(committed = test_support::ReadPngFile(Folders().golden / file));
    EXPECT_FALSE(test_support::CompareImages(committed, model))
        << Folders().golden / file << " is not the model's picture; re-record it with "
        << "QUIVVEL_UPDATE_GOLDEN=1 if the model was changed on purpose";
}

INSTANTIATE_TEST_SUITE_P(Renders, GoldenTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             return std::string(info.param.name);
                         });

// The comparison itself: a fault must be reported where it is and leave its pictures.
TEST(GoldenComparison, ReportsTheFirstDifferenceTheCountAndThePicturesWritten) {
    const GoldenFolders folders{QUIVVEL_GOLDEN_OUTPUT_DIR "/self-check",
                                QUIVVEL_GOLDEN_OUTPUT_DIR "/self-check"};
    gfx::Bitmap expected(5, 4);
    expected.Row(1)[2] = 0x123456;
    test_support::RecordGolden(expected, "small.png", folders);
    EXPECT_EQ(test_support::CompareWithGolden(expected, "small.png", folders), "");

    gfx::Bitmap actual = expected;
    actual.Row(1)[2] = 0;
    actual.Row(3)[4] = 0xABCDEF;
    const std::string message = test_support::CompareWithGolden(actual, "small.png", folders);
    EXPECT_NE(message.find("first differing pixel (2, 1): expected #123456, actual #000000"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("differing pixels: 2"), std::string::npos) << message;
    const auto actualFile = folders.output / "small.actual.png";
    const auto diffFile = folders.output / "small.diff.png";
    EXPECT_NE(message.find(actualFile.string()), std::string::npos) << message;
    EXPECT_NE(message.find(diffFile.string()), std::string::npos) << message;
    EXPECT_FALSE(test_support::CompareImages(test_support::ReadPngFile(actualFile), actual));
    const gfx::Bitmap diff = test_support::ReadPngFile(diffFile);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) {
            const bool differs = (x == 2 && y == 1) || (x == 4 && y == 3);
            EXPECT_EQ(diff.Row(y)[x] == 0xFF0000, differs) << x << "," << y;
        }
    }

    // A later success clears them away.
    EXPECT_EQ(test_support::CompareWithGolden(expected, "small.png", folders), "");
    EXPECT_FALSE(std::filesystem::exists(actualFile));
    EXPECT_FALSE(std::filesystem::exists(diffFile));

    const std::string resized =
        test_support::CompareWithGolden(gfx::Bitmap(5, 5), "small.png", folders);
    EXPECT_NE(resized.find("size: expected 5x4, actual 5x5"), std::string::npos) << resized;
    const std::string missing = test_support::CompareWithGolden(actual, "none.png", folders);
    EXPECT_NE(missing.find("golden file unreadable"), std::string::npos) << missing;
}

}  // namespace
