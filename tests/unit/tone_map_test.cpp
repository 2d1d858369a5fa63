/*
 * Checks the way from a pixel's count to its colour: the count becomes a level from 0 to 1, the
 * level a gradient colour, and a count of zero the background. The level tests use values worked
 * out by hand; the log and linear image tests recompute each pixel with the plain formula in
 * ExpectedColour and demand equal 8-bit and 16-bit output. The equalised tone is tested through
 * the share of lit pixels, first on the curve alone and then in whole pictures.
 */
#include "render/tone_map.h"
#include "render/histogram_equaliser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using render::DensityCounts;
using render::Gradient;
using render::Tone;
using render::ToneLevel;
using render::ToneMapping;

ToneMapping Mapping(Tone tone, double gamma, double exposure, Gradient gradient = {},
                    gfx::Colour background = gfx::kBlack) {
    ToneMapping mapping;
    mapping.tone = tone;
    mapping.gamma = gamma;
    mapping.exposure = exposure;
    mapping.gradient = std::move(gradient);
    mapping.background = background;
    return mapping;
}

// The names are picked by the tone's numeric value, so their order must follow that of the Tone
// enumerators, and a new tone needs an entry here before it is described.
std::string Describe(const ToneMapping& m) {
    const char* tones[] = {"log", "linear", "eq"};
    return std::string(tones[static_cast<int>(m.tone)]) + " gamma " + std::to_string(m.gamma) +
           " exposure " + std::to_string(m.exposure);
}

// Values worked out by hand: ln 2 / ln 4 is a half, and so on.
TEST(ToneLevel, FollowsTheFormula) {
    struct Case {
        Tone tone;
        double gamma;
        double exposure;
        std::uint32_t count;
        std::uint32_t max;
        double level;
    };
    // The order is relative count, times exposure, limited to 1, then the power 1/gamma. Linear
    // with count 1 of 4 gives 0.25; gamma 0.5 squares it to 0.0625 and gamma 2 takes the root,
    // 0.5. For log, count 3 of 15 is ln 4 / ln 16, a half. Count 9 of 4 is first lowered to 4, so
    // exposure 0.5 gives 0.5.
    const Case cases[] = {
        {Tone::Log, 1.0, 1.0, 1, 3, 0.5},
        {Tone::Log, 2.0, 1.0, 1, 3, std::sqrt(0.5)},
        {Tone::Log, 1.0, 1.5, 1, 3, 0.75},
        {Tone::Log, 1.0, 2.0, 1, 3, 1.0},
        {Tone::Log, 1.0, 4.0, 1, 3, 1.0},  // saturates rather than passing 1
        {Tone::Log, 1.0, 1.0, 3, 15, 0.5},
        {Tone::Linear, 1.0, 1.0, 1, 4, 0.25},
        {Tone::Linear, 1.0, 2.0, 1, 4, 0.5},
        {Tone::Linear, 0.5, 1.0, 1, 4, 0.0625},
        {Tone::Linear, 2.0, 1.0, 1, 4, 0.5},
        {Tone::Linear, 1.0, 0.5, 4, 4, 0.5},
        // A count above the largest one counts as the largest.
        {Tone::Linear, 1.0, 1.0, 9, 4, 1.0},
        {Tone::Log, 1.0, 0.5, 9, 4, 0.5},
    };
    for (const Case& c : cases) {
        const ToneMapping mapping = Mapping(c.tone, c.gamma, c.exposure);
        SCOPED_TRACE(Describe(mapping) + " count " + std::to_string(c.count) + " of " +
                     std::to_string(c.max));
        EXPECT_NEAR(ToneLevel(c.count, c.max, mapping), c.level, 1e-15);
    }
}

TEST(ToneLevel, ZeroIsNothingAndTheLargestIsFull) {
    for (const ToneMapping& mapping :
         {Mapping(Tone::Log, 1.0, 1.0), Mapping(Tone::Log, 2.2, 1.0), Mapping(Tone::Log, 0.4, 1.0),
          Mapping(Tone::Linear, 1.0, 1.0), Mapping(Tone::Linear, 3.0, 1.0)}) {
        SCOPED_TRACE(Describe(mapping));
        // Both ends are compared without tolerance, so rounding in the logarithm or the power must
        // not leave the largest count just under 1. The last value does not fit in a signed 32-bit
        // integer.
        for (const std::uint32_t max : {1u, 2u, 4095u, 4096u, 4'000'000'000u}) {
            EXPECT_EQ(ToneLevel(0, max, mapping), 0.0) << max;
            EXPECT_EQ(ToneLevel(max, max, mapping), 1.0) << max;
        }
        // With a largest count of 0 the ratio would be 0/0; the level has to be 0.
        EXPECT_EQ(ToneLevel(0, 0, mapping), 0.0);
    }
}

TEST(ToneLevel, NeverGoesDownAsTheCountGrows) {
    constexpr std::uint32_t max = 3'000'000'000u;
    for (const ToneMapping& mapping :
         {Mapping(Tone::Log, 1.0, 1.0), Mapping(Tone::Log, 2.2, 3.0),
          Mapping(Tone::Linear, 0.5, 1.0), Mapping(Tone::Linear, 1.0, 40.0)}) {
        SCOPED_TRACE(Describe(mapping));
        double previous = 0.0;
        // Every count up to a few thousand, then growing steps up to the largest.
        for (std::uint64_t n = 0; n <= max; n += n < 10000 ? 1 : n / 997) {
            const double level = ToneLevel(static_cast<std::uint32_t>(n), max, mapping);
            // Equal neighbours are allowed: with exposure 40 the linear level stays at 1 from
            // count 75000000 on. Above 10000 the step is about a tenth of a percent of n, which
            // covers the range in some tens of thousands of calls.
            ASSERT_GE(level, previous) << "count " << n;
            ASSERT_LE(level, 1.0) << "count " << n;
            previous = level;
        }
    }
}

// The plain formula for one pixel, without tables.
std::array<double, 3> ExpectedColour(std::uint32_t n, std::uint32_t max, const ToneMapping& m) {
    // Meant for the log and linear tones, as any other would take the linear branch. Adding 1.0
    // makes the sums doubles, so the largest 32-bit count does not wrap to 0. Callers pass the
    // picture's largest count as max, which must not be 0, and give zero counts the background
    // themselves.
    const double relative = m.tone == Tone::Log ? std::log(1.0 + n) / std::log(1.0 + max)
                                                : static_cast<double>(n) / max;
    const double level = std::pow(std::min(1.0, m.exposure * relative), 1.0 / m.gamma);
    return m.gradient.At(level);
}

// Counts around the ends and around the place where a lookup table would stop, one row.
class ToneMapImageTest : public ::testing::Test {
  protected:
    // Drops the listed counts that reach largest, then appends largest - 1, largest and 0, so the
    // picture's maximum is exactly the value the tests pass on as max. For 5 the row is 0, 1, 2,
    // 3, 4, 5, 0. largest must be at least 1, as largest - 1 would wrap at 0.
    static DensityCounts CountsWithLargest(std::uint32_t largest) {
        std::vector<std::uint32_t> values{
            0,    1,    2,    3,    100,   1000,  4094,      4095,
            4096, 4097, 8191, 8192, 65535, 65536, 1'000'000, 2'147'483'648u};
        values.erase(std::remove_if(values.begin(), values.end(),
                                    [largest](std::uint32_t v) { return v >= largest; }),
                     values.end());
        values.push_back(largest - 1);
        values.push_back(largest);
        values.push_back(0);
        // Two rows, so a mix-up of rows and columns shows.
        DensityCounts counts(static_cast<std::int32_t>(values.size()), 2);
        for (std::size_t i = 0; i < values.size(); ++i) {
            counts.At(static_cast<std::int32_t>(i), 0) = values[i];
            counts.At(static_cast<std::int32_t>(i), 1) = values[values.size() - 1 - i];
        }
        return counts;
    }

    // The odd background has three different channels, so exchanged channels show. Exposures 3.5
    // and 20 push part of the row into saturation, where the level is held at 1.
    static std::vector<ToneMapping> Mappings() {
        const gfx::Colour odd = gfx::RGB(0x12, 0x34, 0x56);
        return {Mapping(Tone::Log, 1.0, 1.0, Gradient::Parse("viridis"), odd),
                Mapping(Tone::Log, 2.2, 1.0, Gradient::Parse("magma")),
                Mapping(Tone::Log, 1.0, 3.5, Gradient::Parse("#FF0000:0,#00FF00:0.5,#0000FF:1")),
                Mapping(Tone::Linear, 1.0, 1.0, Gradient::Parse("fire"), gfx::kWhite),
                Mapping(Tone::Linear, 0.45, 20.0,
                        Gradient::Between(gfx::RGB(200, 10, 0), gfx::RGB(0, 90, 255)), odd)};
    }
};

TEST_F(ToneMapImageTest, EightBitPixelsFollowTheFormula) {
    // The last value is the largest the type can hold, where adding 1 in 32 bits would give 0 and
    // spoil the logarithm's divisor.
    for (const std::uint32_t largest : {5u, 4095u, 4096u, 4097u, 4'294'967'295u}) {
        const DensityCounts counts = CountsWithLargest(largest);
        for (const ToneMapping& mapping : Mappings()) {
            SCOPED_TRACE(Describe(mapping) + " largest " + std::to_string(largest));
            const gfx::Bitmap image = render::ToneMapImage(counts, mapping);
            ASSERT_EQ(image.Width(), counts.width);
            ASSERT_EQ(image.Height(), counts.height);
            for (std::int32_t y = 0; y < counts.height; ++y) {
                for (std::int32_t x = 0; x < counts.width; ++x) {
                    const std::uint32_t n = counts.At(x, y);
                    // A count of zero shows the background and not the gradient's first colour,
                    // although its level is 0.
                    gfx::Colour expected = mapping.background;
                    if (n != 0) {
                        const auto c = ExpectedColour(n, largest, mapping);
                        expected = gfx::RGB(static_cast<std::uint8_t>(std::round(255 * c[0])),
                                            static_cast<std::uint8_t>(std::round(255 * c[1])),
                                            static_cast<std::uint8_t>(std::round(255 * c[2])));
                    }
                    ASSERT_EQ(image.Row(y)[x], gfx::PixelOf(expected))
                        << "count " << n << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(ToneMapImageTest, SixteenBitSamplesFollowTheFormula) {
    for (const std::uint32_t largest : {5u, 4096u, 4'294'967'295u}) {
        const DensityCounts counts = CountsWithLargest(largest);
        for (const ToneMapping& mapping : Mappings()) {
            SCOPED_TRACE(Describe(mapping) + " largest " + std::to_string(largest));
            const render::DeepImage image = render::ToneMapDeepImage(counts, mapping);
            ASSERT_EQ(image.width, counts.width);
            ASSERT_EQ(image.height, counts.height);
            ASSERT_EQ(image.samples.size(), counts.counts.size() * 3);
            for (std::int32_t y = 0; y < counts.height; ++y) {
                for (std::int32_t x = 0; x < counts.width; ++x) {
                    const std::uint32_t n = counts.At(x, y);
                    std::array<std::uint16_t, 3> expected{};
                    if (n == 0) {
                        // 0xAB becomes 0xABAB: the same colour at 16 bits.
                        const gfx::Colour b = mapping.background;
                        // Multiplying by 0x101, or 257, also maps 255 to 65535, so full intensity
                        // stays full.
                        expected = {static_cast<std::uint16_t>(gfx::RedOf(b) * 0x101),
                                    static_cast<std::uint16_t>(gfx::GreenOf(b) * 0x101),
                                    static_cast<std::uint16_t>(gfx::BlueOf(b) * 0x101)};
                    } else {
                        const auto c = ExpectedColour(n, largest, mapping);
                        for (std::size_t i = 0; i < 3; ++i) {
                            expected[i] = static_cast<std::uint16_t>(std::round(65535 * c[i]));
                        }
                    }
                    // Samples lie as red, green and blue per pixel, hence the step of 3 in x.
                    const std::uint16_t* sample = image.Row(y) + 3 * x;
                    ASSERT_EQ((std::array{sample[0], sample[1], sample[2]}), expected)
                        << "count " << n << " at " << x << "," << y;
                }
            }
        }
    }
}

// Colours known without the formula: the background, viridis's last entry (#FDE725), the
// ends of a two-colour gradient in 16 bits.
TEST(ToneMapImage, KnownColours) {
    DensityCounts counts(3, 1);
    counts.At(0, 0) = 0;
    counts.At(1, 0) = 17'500;
    counts.At(2, 0) = 70'000;
    ToneMapping mapping;
    mapping.gamma = 1;
    mapping.gradient = Gradient::Parse("viridis");
    mapping.background = gfx::RGB(0x12, 0x34, 0x56);
    const gfx::Bitmap image = render::ToneMapImage(counts, mapping);
    EXPECT_EQ(image.Row(0)[0], 0x123456u);
    EXPECT_EQ(image.Row(0)[2], 0xFDE725u);

    mapping.gradient = Gradient::Between(gfx::RGB(255, 0, 0), gfx::RGB(0, 0, 255));
    mapping.tone = Tone::Linear;
    const render::DeepImage deep = render::ToneMapDeepImage(counts, mapping);
    // A quarter of the way: 0.75 * 65535 = 49151.25 and 0.25 * 65535 = 16383.75.
    const std::vector<std::uint16_t> expected{0x1212, 0x3434, 0x5656, 49151, 0, 16384, 0, 0, 65535};
    EXPECT_EQ(deep.samples, expected);
}

TEST(ToneMapImage, AllZeroIsAllBackgroundAndNoSizeIsEmpty) {
    ToneMapping mapping;
    mapping.background = gfx::RGB(1, 2, 3);
    // With no lit pixel the largest count is 0, so neither the count nor ln 1 may end up as a
    // divisor; each pixel just gets the background.
    const DensityCounts zeros(4, 3);
    const gfx::Bitmap image = render::ToneMapImage(zeros, mapping);
    ASSERT_EQ(image.Width(), 4);
    ASSERT_EQ(image.Height(), 3);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(image.Row(y)[x], 0x010203u);
        }
    }
    const render::DeepImage deep = render::ToneMapDeepImage(zeros, mapping);
    // 4 by 3 pixels with 3 samples each make 36. The last pixel starts at 33, so 33 is its red, 1
    // times 0x101, and 35 its blue, 3 times 0x101.
    ASSERT_EQ(deep.samples.size(), 36u);
    EXPECT_EQ(deep.samples[33], 0x0101);
    EXPECT_EQ(deep.samples[35], 0x0303);

    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
        const DensityCounts none(w, h);
        EXPECT_TRUE(render::ToneMapImage(none, mapping).Empty());
        EXPECT_TRUE(render::ToneMapDeepImage(none, mapping).samples.empty());
    }
}

}  // namespace

// --- the equalising curve ------------------------------------------------------------------

DensityCounts Row(const std::vector<std::uint32_t>& values) {
    DensityCounts counts(static_cast<std::int32_t>(values.size()), 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        counts.At(static_cast<std::int32_t>(i), 0) = values[i];
    }
    return counts;
}

// Levels worked out by hand: the share of lit pixels at or below each count.
TEST(HistogramEqualiser, LevelIsTheShareOfLitPixelsAtOrBelow) {
    struct Case {
        std::vector<std::uint32_t> counts;
        std::uint32_t count;
        double level;
    };
    // Seven of these pixels are lit, as zeros are left out. For count 5 the values 1, 1, 2, 5, 5,
    // 5 are at or below, so 6/7. Count 4 does not occur and gets the level of 2, which is 3/7.
    const std::vector<std::uint32_t> small{0, 1, 1, 2, 5, 5, 5, 9, 0};
    // Past the tallied counts the large ones are ranked by sorting.
    const std::vector<std::uint32_t> large{3, 70'000, 65'536, 70'000, 0, 4'000'000'000u};
    // The large row has 5 lit pixels: 65536 is second, 69999 stays at 2/5, and 70000, present
    // twice, jumps to 4/5. The last case has no lit pixel, where a share would be 0/0; its level
    // is 0.
    for (const Case& c : std::vector<Case>{{small, 0, 0.0},
                                           {small, 1, 2.0 / 7},
                                           {small, 2, 3.0 / 7},
                                           {small, 4, 3.0 / 7},
                                           {small, 5, 6.0 / 7},
                                           {small, 9, 1.0},
                                           {large, 3, 1.0 / 5},
                                           {large, 65'536, 2.0 / 5},
                                           {large, 69'999, 2.0 / 5},
                                           {large, 70'000, 4.0 / 5},
                                           {large, 4'000'000'000u, 1.0},
                                           {{0, 0}, 7, 0.0}}) {
        const render::HistogramEqualiser equaliser(Row(c.counts));
        EXPECT_DOUBLE_EQ(equaliser.Level(c.count), c.level) << "count " << c.count;
        EXPECT_EQ(equaliser.Largest(), *std::max_element(c.counts.begin(), c.counts.end()));
    }
}

TEST(HistogramEqualiser, PicturesKeepTheBackgroundAndEndOnTheLastColour) {
    const gfx::Colour background = gfx::RGB(0x12, 0x34, 0x56);
    // Seven pixels are lit. Count 1 has level 2/7, count 2 has 3/7, count 7 has 5/7, 65535 has 6/7
    // and 300000, at x 4, has 1. With exposure 3, count 1 rises to 6/7 and the others are held at
    // 1.
    const DensityCounts counts = Row({0, 7, 1, 7, 300'000, 2, 0, 65'535, 1});
    for (const ToneMapping& mapping :
         {Mapping(Tone::Equalised, 1.0, 1.0, Gradient::Parse("viridis"), background),
          Mapping(Tone::Equalised, 0.6, 1.0, Gradient::Parse("magma"), background),
          Mapping(Tone::Equalised, 2.0, 3.0, Gradient::Parse("fire"), background)}) {
        SCOPED_TRACE(Describe(mapping));
        const render::HistogramEqualiser equaliser(counts);
        const gfx::Bitmap image = render::ToneMapImage(counts, mapping);
        const render::DeepImage deep = render::ToneMapDeepImage(counts, mapping);
        for (std::int32_t x = 0; x < counts.width; ++x) {
            const std::uint32_t n = counts.At(x, 0);
            gfx::Colour expected = background;
            if (n != 0) {
                const auto c = mapping.gradient.At(std::pow(
                    std::min(1.0, mapping.exposure * equaliser.Level(n)), 1.0 / mapping.gamma));
                expected = gfx::RGB(static_cast<std::uint8_t>(std::round(255 * c[0])),
                                    static_cast<std::uint8_t>(std::round(255 * c[1])),
                                    static_cast<std::uint8_t>(std::round(255 * c[2])));
                // The 16-bit picture is compared in its red channel only, which ties it to the
                // same curve as the 8-bit one.
                EXPECT_EQ(deep.samples[3 * x],
                          static_cast<std::uint16_t>(std::round(65535 * c[0])));
            }
            EXPECT_EQ(image.Row(0)[x], gfx::PixelOf(expected)) << "count " << n;
        }
        // The largest count is the gradient's last colour at any exposure of 1 or more.
        const auto last = mapping.gradient.At(1.0);
        // One raised to any power is one, so gamma does not move this end either.
        EXPECT_EQ(image.Row(0)[4],
                  gfx::PixelOf(gfx::RGB(static_cast<std::uint8_t>(std::round(255 * last[0])),
                                        static_cast<std::uint8_t>(std::round(255 * last[1])),
                                        static_cast<std::uint8_t>(std::round(255 * last[2])))));
    }
}

TEST(HistogramEqualiser, NeverGoesDownAsTheCountGrows) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t n = 0; n < 3000; ++n) {
        // Gives scattered values up to 70000, with 100000 added at every seventh n, so counts lie
        // on both sides of 65536. n * n stays under 9000000 and cannot overflow.
        values.push_back(n * n % 70'001 + (n % 7 == 0 ? 100'000 : 0));
    }
    const render::HistogramEqualiser equaliser(Row(values));
    // The equaliser was built from the unsorted row, so it has to do its own ranking; sorting here
    // just puts the queries in rising order. Repeated counts ask for the same level again, which
    // the comparison allows. The last query is the largest count and must reach 1 exactly.
    std::sort(values.begin(), values.end());
    double previous = 0;
    for (const std::uint32_t n : values) {
        const double level = equaliser.Level(n);
        EXPECT_GE(level, previous) << "count " << n;
        previous = level;
    }
    EXPECT_EQ(previous, 1.0);
}
