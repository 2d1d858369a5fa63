#include "render/look/glow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gfx/colour.h"

namespace {

using render::ApplyGlow;
using render::Glow;

// A lopsided picture with red, green and blue apart: bright marks on a dark ground, and a
// corner at full white so that clipping shows.
gfx::Bitmap Picture(std::int32_t width, std::int32_t height) {
    gfx::Bitmap image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto r = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            const auto g = static_cast<std::uint8_t>((x * y * 7) % 97);
            const auto b = static_cast<std::uint8_t>(x % 5 == 0 ? 250 : 3);
            image.Row(y)[x] = gfx::PixelOf(gfx::RGB(r, g, b));
        }
    }
    image.Row(0)[0] = gfx::PixelOf(gfx::kWhite);
    return image;
}

render::DeepImage DeepPicture(std::int32_t width, std::int32_t height) {
    render::DeepImage image(width, height);
    for (std::size_t i = 0; i < image.samples.size(); ++i) {
        image.samples[i] = static_cast<std::uint16_t>((i * 7919) % 65536);
    }
    return image;
}

std::vector<gfx::PixelWord> Words(const gfx::Bitmap& image) {
    return {image.Data(), image.Data() + std::size_t(image.Width()) * std::size_t(image.Height())};
}

TEST(Glow, BoxWidthsFollowTheRadius) {
    struct Case {
        double radius;
        std::int32_t width;
    };
    // sigma = radius / 3; three boxes of width w have variance (w² − 1) / 4.
    for (const Case& c : {Case{0, 1}, Case{-2, 1}, Case{1, 1}, Case{3, 3}, Case{30, 21},
                          Case{1000, 667}, Case{5000, 667}}) {
        EXPECT_EQ(render::GlowBoxWidth(c.radius), c.width) << c.radius;
    }
}

TEST(Glow, NothingAddedLeavesEveryPixelAsItWas) {
    gfx::Bitmap image = Picture(23, 9);
    const auto before = Words(image);
    ApplyGlow(image, Glow{12, 0});
    EXPECT_EQ(Words(image), before);
    ApplyGlow(image, Glow{0, 5});  // no radius: no glow at all
    EXPECT_EQ(Words(image), before);

    render::DeepImage deep = DeepPicture(17, 6);
    const auto samples = deep.samples;
    ApplyGlow(deep, Glow{12, 0});
    EXPECT_EQ(deep.samples, samples);
}

TEST(Glow, TheBytesDoNotDependOnTheThreads) {
    for (const Glow glow : {Glow{4, 1}, Glow{40, 2.5}, Glow{1000, 10}}) {
        gfx::Bitmap one = Picture(61, 37);
        ApplyGlow(one, glow, 1);
        for (const std::int32_t threads : {2, 3, 7, 64}) {
            gfx::Bitmap many = Picture(61, 37);
            ApplyGlow(many, glow, threads);
            EXPECT_EQ(Words(many), Words(one)) << glow.radius << " on " << threads;
        }
        render::DeepImage deepOne = DeepPicture(29, 41);
        render::DeepImage deepMany = DeepPicture(29, 41);
        ApplyGlow(deepOne, glow, 1);
        ApplyGlow(deepMany, glow, 5);
        EXPECT_EQ(deepMany.samples, deepOne.samples) << glow.radius;
    }
}

// A point of light on black spreads evenly about itself, and the light added is the light
// there was times the amount, within the roundings of the blur.
TEST(Glow, APointOfLightSpreadsEvenlyAndAddsItsAmount) {
    constexpr std::int32_t kSide = 41;
    const auto linearOf = [](std::uint8_t v) {
        const double e = v / 255.0;
        return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    };
    gfx::Bitmap image(kSide, kSide);
    image.Row(20)[20] = gfx::PixelOf(gfx::RGB(255, 0, 0));
    render::DeepImage deep(kSide, kSide);
    deep.samples[3 * (20 * kSide + 20)] = 65535;
    ApplyGlow(image, Glow{9, 3});
    ApplyGlow(deep, Glow{9, 3});

    double added = 0;
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            const gfx::Colour c = gfx::ColourOf(image.Row(y)[x]);
            EXPECT_EQ(gfx::GreenOf(c), 0);
            EXPECT_EQ(gfx::BlueOf(c), 0);
            // Mirror images about the point, across, down and along the diagonal.
            EXPECT_EQ(c, gfx::ColourOf(image.Row(y)[kSide - 1 - x])) << x << "," << y;
            EXPECT_EQ(c, gfx::ColourOf(image.Row(kSide - 1 - y)[x])) << x << "," << y;
            EXPECT_EQ(c, gfx::ColourOf(image.Row(x)[y])) << x << "," << y;
            if (x != 20 || y != 20) {
                added += linearOf(gfx::RedOf(c));
            }
        }
    }
    EXPECT_EQ(gfx::RedOf(gfx::ColourOf(image.Row(20)[20])), 255);  // clipped
    EXPECT_GT(gfx::RedOf(gfx::ColourOf(image.Row(20)[23])), 0);
    EXPECT_EQ(gfx::ColourOf(image.Row(20)[40]), gfx::kBlack);  // past the reach of the boxes
    // Boxes of 7: of the 343 ways three steps of -3..3 add up, 37 come back to 0, so the
    // centre keeps (37/343)² of the blur (and is clipped); the rest is spread around it,
    // less what the 8-bit levels round away in the faint tails.
    const double centre = (37.0 / 343) * (37.0 / 343);
    EXPECT_NEAR(added, 3.0 * (1 - centre), 0.05);
    EXPECT_GT(deep.samples[3 * (20 * kSide + 23)], 0);
    EXPECT_EQ(deep.samples[3 * (20 * kSide + 23) + 1], 0);
}

// The blur of the running sums against each mean summed afresh, on a small picture whose
// boxes reach past its edges on one side and slide through its middle on the other.
TEST(Glow, TheRunningSumsAreTheMeansOfTheBoxes) {
    constexpr std::int32_t kWidth = 19;
    constexpr std::int32_t kHeight = 23;
    // Boxes of 3, 9 and 21, the last wider than the picture.
    for (const Glow glow : {Glow{3, 1}, Glow{12, 1}, Glow{30, 0.5}}) {
        const std::int32_t r = (render::GlowBoxWidth(glow.radius) - 1) / 2;
        const auto box = static_cast<std::uint64_t>(2 * r + 1);
        const auto linearOf = [](std::uint8_t v) {
            const double e = v / 255.0;
            return static_cast<std::uint32_t>(
                std::lround(std::pow((e + 0.055) / 1.055, 2.4) * (1 << 22)));
        };
        // Two blue pixels, one by the edges and one inside; the others' zero light glows zero.
        gfx::Bitmap image(kWidth, kHeight);
        std::vector<std::vector<std::uint32_t>> start(kHeight,
                                                      std::vector<std::uint32_t>(kWidth, 0));
        image.Row(1)[2] = gfx::PixelOf(gfx::RGB(0, 0, 200));
        image.Row(15)[12] = gfx::PixelOf(gfx::RGB(0, 0, 90));
        start[1][2] = linearOf(200);
        start[15][12] = linearOf(90);

        auto plane = start;
        const auto mean = [box](std::uint64_t sum) {
            return static_cast<std::uint32_t>((sum + box / 2) / box);
        };
        for (int pass = 0; pass < 3; ++pass) {
            auto next = plane;
            for (std::int32_t y = 0; y < kHeight; ++y) {
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    std::uint64_t sum = 0;
                    for (std::int32_t k = x - r; k <= x + r; ++k) {
                        sum += plane[y][std::clamp(k, 0, kWidth - 1)];
                    }
                    next[y][x] = mean(sum);
                }
            }
            plane = next;
        }
        for (int pass = 0; pass < 3; ++pass) {
            auto next = plane;
            for (std::int32_t y = 0; y < kHeight; ++y) {
                for (std::int32_t x = 0; x < kWidth; ++x) {
                    std::uint64_t sum = 0;
                    for (std::int32_t k = y - r; k <= y + r; ++k) {
                        sum += plane[std::clamp(k, 0, kHeight - 1)][x];
                    }
                    next[y][x] = mean(sum);
                }
            }
            plane = next;
        }
        ApplyGlow(image, glow, 3);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const double linear = std::min(
                    1.0, (start[y][x] + std::round(glow.amount * plane[y][x])) / double(1 << 22));
                const double encoded = linear <= 0.0031308
                                           ? 12.92 * linear
                                           : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
                EXPECT_EQ(gfx::BlueOf(gfx::ColourOf(image.Row(y)[x])), std::lround(255 * encoded))
                    << x << "," << y << " with boxes of " << box;
            }
        }
    }
}

}  // namespace
