#include "render/look/tone_map.h"

#include "render/look/histogram_equaliser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace render {

namespace {

// Counts below this come from a table filled as they are met: the logarithm, the power and the
// gradient search cost far more than a lookup, and a render's pixels share few distinct counts
// (most of them small). Larger counts are rare and take the formula every time.
constexpr std::uint32_t kTabledCounts = 1u << 16;

using DeepPixel = std::array<std::uint16_t, 3>;

gfx::PixelWord PixelOf(const std::array<double, 3>& c) noexcept {
    const auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(255.0 * v)); };
    return gfx::PixelOf(gfx::RGB(channel(c[0]), channel(c[1]), channel(c[2])));
}

DeepPixel DeepPixelOf(const std::array<double, 3>& c) noexcept {
    const auto channel = [](double v) {
        return static_cast<std::uint16_t>(std::lround(65535.0 * v));
    };
    return {channel(c[0]), channel(c[1]), channel(c[2])};
}

// 257 * v spreads 0..255 over 0..65535 exactly, so a 16-bit background is the same colour.
DeepPixel DeepPixelOf(gfx::Colour c) noexcept {
    return {static_cast<std::uint16_t>(gfx::RedOf(c) * 257),
            static_cast<std::uint16_t>(gfx::GreenOf(c) * 257),
            static_cast<std::uint16_t>(gfx::BlueOf(c) * 257)};
}

std::size_t PixelCount(const DensityCounts& counts) noexcept {
    if (counts.width <= 0 || counts.height <= 0) {
        return 0;
    }
    return std::min(counts.counts.size(), static_cast<std::size_t>(counts.width) *
                                              static_cast<std::size_t>(counts.height));
}

// Calls store(i, pixel) for every pixel i, row-major; the background for a zero count.
template <typename Pixel, typename ToPixel, typename Store>
void MapCounts(const DensityCounts& counts, const ToneMapping& mapping, const Pixel& background,
               ToPixel toPixel, Store store) {
    std::optional<HistogramEqualiser> equaliser;
    if (mapping.tone == Tone::Equalised) {
        equaliser.emplace(counts);
    }
    const std::uint32_t maxCount = equaliser ? equaliser->Largest() : counts.Max();
    const auto pixelOf = [&](std::uint32_t n) {
        const double level = equaliser ? ExposedLevel(equaliser->Level(n), mapping)
                                       : ToneLevel(n, maxCount, mapping);
        return toPixel(mapping.gradient.At(level));
    };
    const std::uint32_t tabled = std::min(maxCount, kTabledCounts - 1) + 1;
    std::vector<Pixel> table(tabled);
    std::vector<std::uint8_t> known(tabled);
    // A zero count is one more table entry: no branch of its own in the loop, where images with
    // scattered lit pixels would mispredict it.
    table[0] = background;
    known[0] = 1;
    const std::size_t total = PixelCount(counts);
    const std::uint32_t* const source = counts.counts.data();
    for (std::size_t i = 0; i < total; ++i) {
        const std::uint32_t n = source[i];
        if (n >= tabled) {
            store(i, pixelOf(n));
            continue;
        }
        if (!known[n]) {
            table[n] = pixelOf(n);
            known[n] = 1;
        }
        store(i, table[n]);
    }
}

// The look of a transparent mapping's colours, and of its alpha: the levels in grey, each
// channel round(255 * level) or round(65535 * level).
ToneMapping ColoursOf(const ToneMapping& mapping) {
    ToneMapping colours = mapping;
    colours.background = gfx::kBlack;
    colours.transparent = false;
    return colours;
}

ToneMapping AlphaOf(const ToneMapping& mapping) {
    ToneMapping alpha = ColoursOf(mapping);
    alpha.gradient = Gradient();
    return alpha;
}

}  // namespace

double ToneLevel(std::uint32_t count, std::uint32_t maxCount, const ToneMapping& mapping) noexcept {
    if (count == 0) {
        return 0.0;
    }
    maxCount = std::max(maxCount, count);
    // 1 + n is exact in a double for every 32-bit n, so this is ln(1 + n) itself.
    const double relative = mapping.tone == Tone::Log
                                ? std::log(1.0 + count) / std::log(1.0 + maxCount)
                                : static_cast<double>(count) / static_cast<double>(maxCount);
    return ExposedLevel(relative, mapping);
}

double ExposedLevel(double level, const ToneMapping& mapping) noexcept {
    const double exposed = std::min(1.0, mapping.exposure * level);
    if (mapping.gamma == 1.0) {
        return exposed;
    }
    return std::pow(exposed, 1.0 / mapping.gamma);
}

gfx::Bitmap ToneMapImage(const DensityCounts& counts, const ToneMapping& mapping) {
    if (mapping.transparent) {
        gfx::Bitmap image = ToneMapImage(counts, ColoursOf(mapping));
        const gfx::Bitmap alpha = ToneMapImage(counts, AlphaOf(mapping));
        const std::size_t total = PixelCount(counts);
        for (std::size_t i = 0; i < total; ++i) {
            image.Data()[i] = (image.Data()[i] & 0xFFFFFFu) | (alpha.Data()[i] << 24);
        }
        return image;
    }
    gfx::Bitmap image(counts.width, counts.height);
    if (image.Empty()) {
        return image;
    }
    gfx::PixelWord* const out = image.Data();
    MapCounts(
        counts, mapping, gfx::PixelOf(mapping.background),
        [](const std::array<double, 3>& c) { return PixelOf(c); },
        [out](std::size_t i, gfx::PixelWord pixel) { out[i] = pixel; });
    ApplyGlow(image, mapping.glow);
    return image;
}

gfx::Bitmap ToneMapImage(DensityCounts&& counts, const ToneMapping& mapping) {
    if (mapping.transparent) {
        return ToneMapImage(static_cast<const DensityCounts&>(counts), mapping);
    }
    static_assert(std::is_same_v<gfx::PixelWord, std::uint32_t>,
                  "the colours are written over counters of the same size");
    std::uint32_t* const words = counts.counts.data();
    // MapCounts finds the largest count first and reads each count before it stores that
    // pixel's colour, so the counters can take the colours.
    MapCounts(
        counts, mapping, gfx::PixelOf(mapping.background),
        [](const std::array<double, 3>& c) { return PixelOf(c); },
        [words](std::size_t i, gfx::PixelWord pixel) { words[i] = pixel; });
    gfx::Bitmap image(counts.width, counts.height, std::move(counts.counts));
    ApplyGlow(image, mapping.glow);
    return image;
}

DeepImage ToneMapDeepImage(const DensityCounts& counts, const ToneMapping& mapping) {
    if (mapping.transparent) {
        const DeepImage colours = ToneMapDeepImage(counts, ColoursOf(mapping));
        const DeepImage alpha = ToneMapDeepImage(counts, AlphaOf(mapping));
        DeepImage image(colours.width, colours.height, 4);
        const std::size_t total = static_cast<std::size_t>(image.width) * image.height;
        for (std::size_t i = 0; i < total; ++i) {
            std::copy_n(&colours.samples[3 * i], 3, &image.samples[4 * i]);
            image.samples[4 * i + 3] = alpha.samples[3 * i];
        }
        return image;
    }
    DeepImage image(std::max(counts.width, 0), std::max(counts.height, 0));
    std::uint16_t* const out = image.samples.data();
    MapCounts(
        counts, mapping, DeepPixelOf(mapping.background),
        [](const std::array<double, 3>& c) { return DeepPixelOf(c); },
        [out](std::size_t i, const DeepPixel& pixel) {
            out[3 * i] = pixel[0];
            out[3 * i + 1] = pixel[1];
            out[3 * i + 2] = pixel[2];
        });
    ApplyGlow(image, mapping.glow);
    return image;
}

}  // namespace render
