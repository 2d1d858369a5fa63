#include "render/look/glow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace render {

namespace {

// Linear light in units of 2^-22: fine enough that a 16-bit sample survives the way there and
// back, and coarse enough that the sum of a box of the widest glow (667 samples) stays within
// 32 bits, whose division by the box's width is quick.
constexpr std::uint32_t kFull = std::uint32_t{1} << 22;
using Plane = std::vector<std::uint32_t>;

double LinearOf(double encoded) noexcept {
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double EncodedOf(double linear) noexcept {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

std::uint32_t Quantised(double linear) noexcept {
    return static_cast<std::uint32_t>(std::lround(std::clamp(linear, 0.0, 1.0) * kFull));
}

// The linear value of every sample of `Levels` levels.
template <std::size_t Levels>
const std::array<std::uint32_t, Levels>& DecodingTable() {
    static const auto table = [] {
        std::array<std::uint32_t, Levels> t{};
        for (std::size_t v = 0; v < Levels; ++v) {
            t[v] = Quantised(LinearOf(static_cast<double>(v) / (Levels - 1)));
        }
        return t;
    }();
    return table;
}

// Where each 8-bit level ends in linear light: level v is taken from the value at the middle
// between v and v + 1, so a value gets the level round(255 × encoded) gives.
const std::array<std::uint32_t, 255>& EightBitBounds() {
    static const auto bounds = [] {
        std::array<std::uint32_t, 255> b{};
        for (std::size_t v = 0; v < b.size(); ++v) {
            b[v] = Quantised(LinearOf((static_cast<double>(v) + 0.5) / 255));
        }
        return b;
    }();
    return bounds;
}

// The 8-bit level of the lowest value of each run of 2^8 linear values, from which the level
// of any value in the run is a few steps up at most.
constexpr int kRunBits = 8;
const std::vector<std::uint8_t>& LevelsOfRuns() {
    static const auto levels = [] {
        const auto& bounds = EightBitBounds();
        std::vector<std::uint8_t> first((kFull >> kRunBits) + 1);
        for (std::size_t run = 0; run < first.size(); ++run) {
            const auto lowest = static_cast<std::uint32_t>(run << kRunBits);
            first[run] = static_cast<std::uint8_t>(
                std::upper_bound(bounds.begin(), bounds.end(), lowest) - bounds.begin());
        }
        return first;
    }();
    return levels;
}

// The number of bounds at or below `linear`: the level round(255 × encoded) gives.
std::uint8_t EightBitOf(std::uint32_t linear) noexcept {
    const auto& bounds = EightBitBounds();
    std::uint32_t level = LevelsOfRuns()[linear >> kRunBits];
    while (level < bounds.size() && linear >= bounds[level]) {
        ++level;
    }
    return static_cast<std::uint8_t>(level);
}

std::uint16_t SixteenBitOf(std::uint32_t linear) noexcept {
    return static_cast<std::uint16_t>(
        std::lround(65535 * EncodedOf(static_cast<double>(linear) / kFull)));
}

// Runs work(begin, end) over [0, size) in up to `threads` consecutive shares at once.
void InShares(std::int32_t size, std::int32_t threads,
              const std::function<void(std::int32_t, std::int32_t)>& work) {
    const std::int32_t shares = std::clamp(threads, 1, std::max(size, 1));
    std::vector<std::jthread> workers;
    for (std::int32_t s = 1; s < shares; ++s) {
        workers.emplace_back([&work, s, shares, size] {
            work(static_cast<std::int32_t>(std::int64_t{size} * s / shares),
                 static_cast<std::int32_t>(std::int64_t{size} * (s + 1) / shares));
        });
    }
    work(0, static_cast<std::int32_t>(std::int64_t{size} / shares));
}

// The mean of a box, rounded half up: (sum + width / 2) / width, the division by the same
// width done as a multiplication and shifts (Granlund and Montgomery's method for a divisor
// known in advance), exact for every 32-bit dividend.
class BoxMean {
  public:
    explicit BoxMean(std::uint32_t width) : width_(width) {
        while ((std::uint64_t{1} << shift_) < width) {
            ++shift_;
        }
        const std::uint64_t power = std::uint64_t{1} << shift_;
        magic_ = static_cast<std::uint32_t>(((power - width) << 32) / width + 1);
    }
    std::uint32_t operator()(std::uint32_t sum) const noexcept {
        const std::uint32_t n = sum + width_ / 2;
        if (shift_ == 0) {
            return n;
        }
        const auto high = static_cast<std::uint32_t>((std::uint64_t{magic_} * n) >> 32);
        return (high + ((n - high) >> 1)) >> (shift_ - 1);
    }

  private:
    std::uint32_t width_;
    std::uint32_t shift_ = 0;
    std::uint32_t magic_ = 0;
};

// One box blur of width 2r + 1 along each row, the edge samples standing for those beyond:
// the row is copied between copies of its ends, so the sliding sum needs no test. The sums
// wrap in 32 bits on the way, and every mean is of a sum that fits.
void BoxAcross(const Plane& from, Plane& to, std::int32_t width, std::int32_t height,
               std::int32_t r, std::int32_t threads) {
    const BoxMean mean(static_cast<std::uint32_t>(2 * r + 1));
    InShares(height, threads, [&](std::int32_t first, std::int32_t end) {
        std::vector<std::uint32_t> padded(std::size_t(width) + 2 * std::size_t(r) + 1);
        for (std::int32_t y = first; y < end; ++y) {
            const std::uint32_t* row = from.data() + std::size_t(y) * std::size_t(width);
            std::uint32_t* out = to.data() + std::size_t(y) * std::size_t(width);
            std::fill_n(padded.begin(), r, row[0]);
            std::copy_n(row, width, padded.begin() + r);
            std::fill(padded.begin() + r + width, padded.end(), row[width - 1]);
            std::uint32_t sum = 0;
            for (std::int32_t i = 0; i <= 2 * r; ++i) {
                sum += padded[std::size_t(i)];
            }
            const std::uint32_t* entering = padded.data() + 2 * r + 1;
            const std::uint32_t* leaving = padded.data();
            for (std::int32_t x = 0; x < width; ++x) {
                out[x] = mean(sum);
                sum += entering[x] - leaving[x];
            }
        }
    });
}

// The same down each column: a strip of columns at a time, row after row, so that every read
// is of consecutive samples.
void BoxDown(const Plane& from, Plane& to, std::int32_t width, std::int32_t height, std::int32_t r,
             std::int32_t threads) {
    const BoxMean mean(static_cast<std::uint32_t>(2 * r + 1));
    InShares(width, threads, [&](std::int32_t first, std::int32_t end) {
        const auto row = [&](std::int64_t y) {
            return from.data() +
                   std::size_t(std::clamp<std::int64_t>(y, 0, height - 1)) * std::size_t(width);
        };
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(end - first), 0);
        for (std::int64_t y = -r; y <= r; ++y) {
            const std::uint32_t* in = row(y);
            for (std::int32_t x = first; x < end; ++x) {
                sums[std::size_t(x - first)] += in[x];
            }
        }
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint32_t* out = to.data() + std::size_t(y) * std::size_t(width);
            const std::uint32_t* entering = row(std::int64_t{y} + r + 1);
            const std::uint32_t* leaving = row(std::int64_t{y} - r);
            std::uint32_t* sum = sums.data() - first;
            for (std::int32_t x = first; x < end; ++x) {
                out[x] = mean(sum[x]);
                sum[x] += entering[x] - leaving[x];
            }
        }
    });
}

// Three boxes across, then three down: `plane` holds the blurred result, `spare` is scratch.
void Blur(Plane& plane, Plane& spare, std::int32_t width, std::int32_t height, std::int32_t r,
          std::int32_t threads) {
    for (int pass = 0; pass < 3; ++pass) {
        BoxAcross(plane, spare, width, height, r, threads);
        plane.swap(spare);
    }
    for (int pass = 0; pass < 3; ++pass) {
        BoxDown(plane, spare, width, height, r, threads);
        plane.swap(spare);
    }
}

std::int32_t ThreadsFor(std::int32_t threads) {
    return threads > 0
               ? threads
               : static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// The glow of one channel at a time, so that the planes are a channel's size. `Sample` reads
// and writes channel c of pixel i and knows its levels.
template <typename Image, typename Read, typename Write>
void GlowChannels(Image& image, std::int32_t width, std::int32_t height, const Glow& glow,
                  std::int32_t threads, Read read, Write write) {
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    const std::int32_t r = (GlowBoxWidth(glow.radius) - 1) / 2;
    threads = ThreadsFor(threads);
    Plane plane(pixels);
    Plane spare(pixels);
    for (int c = 0; c < 3; ++c) {
        for (std::size_t i = 0; i < pixels; ++i) {
            plane[i] = read(image, i, c);
        }
        Blur(plane, spare, width, height, r, threads);
        InShares(height, threads, [&](std::int32_t first, std::int32_t end) {
            for (std::size_t i = std::size_t(first) * std::size_t(width);
                 i < std::size_t(end) * std::size_t(width); ++i) {
                const double added = std::round(glow.amount * plane[i]);
                const double sum = static_cast<double>(read(image, i, c)) + added;
                write(image, i, c, static_cast<std::uint32_t>(std::min<double>(sum, kFull)));
            }
        });
    }
}

int ShiftOf(int channel) noexcept {
    return 16 - 8 * channel;  // red, green, blue in a 0x00RRGGBB word
}

}  // namespace

std::int32_t GlowBoxWidth(double radius) noexcept {
    if (!(radius > 0)) {
        return 1;
    }
    // Three boxes of width w have the variance of a Gaussian of (w² − 1) / 4.
    const double sigma = std::min(radius, kMostGlowRadius) / 3;
    const auto width = static_cast<std::int32_t>(std::lround(std::sqrt(4 * sigma * sigma + 1)));
    return width % 2 == 1 ? width : width + 1;
}

std::uint64_t GlowBytes(std::int32_t width, std::int32_t height) noexcept {
    return 2 * std::uint64_t(std::max(width, 0)) * std::uint64_t(std::max(height, 0)) *
           sizeof(std::uint32_t);
}

void ApplyGlow(gfx::Bitmap& image, const Glow& glow, std::int32_t threads) {
    if (!glow.On() || image.Empty()) {
        return;
    }
    const auto& decode = DecodingTable<256>();
    GlowChannels(
        image, image.Width(), image.Height(), glow, threads,
        [&decode](const gfx::Bitmap& im, std::size_t i, int c) {
            return decode[(im.Data()[i] >> ShiftOf(c)) & 0xFF];
        },
        [](gfx::Bitmap& im, std::size_t i, int c, std::uint32_t linear) {
            gfx::PixelWord& word = im.Data()[i];
            word = (word & ~(gfx::PixelWord{0xFF} << ShiftOf(c))) |
                   (gfx::PixelWord{EightBitOf(linear)} << ShiftOf(c));
        });
}

void ApplyGlow(DeepImage& image, const Glow& glow, std::int32_t threads) {
    if (!glow.On() || image.samples.empty()) {
        return;
    }
    const auto& decode = DecodingTable<65536>();
    GlowChannels(
        image, image.width, image.height, glow, threads,
        [&decode](const DeepImage& im, std::size_t i, int c) {
            return decode[im.samples[3 * i + std::size_t(c)]];
        },
        [](DeepImage& im, std::size_t i, int c, std::uint32_t linear) {
            im.samples[3 * i + std::size_t(c)] = SixteenBitOf(linear);
        });
}

}  // namespace render
