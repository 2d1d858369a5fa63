// LineTo as the line mode calls it: once per integration step, mostly a few pixels long and
// inside the image; and the worst case, long lines from far outside that cross the image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// A random walk inside the image with steps of up to 4 pixels each way.
std::vector<gfx::Point> ShortWalk(std::size_t count) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::int32_t> step(-4, 4);
    std::vector<gfx::Point> walk;
    gfx::Point p{kWidth / 2, kHeight / 2};
    for (std::size_t i = 0; i < count; ++i) {
        p = {std::clamp(p.x + step(random), 0, kWidth - 1),
             std::clamp(p.y + step(random), 0, kHeight - 1)};
        walk.push_back(p);
    }
    return walk;
}

void RunPath(benchmark::State& state, const std::vector<gfx::Point>& path) {
    gfx::Bitmap bitmap(kWidth, kHeight);
    gfx::Canvas canvas(bitmap);
    canvas.SetPenColour(gfx::Colour{0x336699});
    canvas.SetPenWidth(static_cast<std::int32_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        canvas.LineTo(path[i].x, path[i].y);
        if (++i == path.size()) {
            i = 0;
        }
    }
    benchmark::DoNotOptimize(bitmap.Data());
    state.SetItemsProcessed(state.iterations());
}

void BM_LineToShort(benchmark::State& state) {
    RunPath(state, ShortWalk(1 << 16));
}
BENCHMARK(BM_LineToShort)->Arg(1)->Arg(3)->Arg(6);

// Alternating ends at the 32-bit limits: every segment crosses the whole image.
void BM_LineToLongClipped(benchmark::State& state) {
    RunPath(state, {{kMin, -1000000007}, {kMax, 1000000009}, {kMin + 3, 1500000001}});
}
BENCHMARK(BM_LineToLongClipped)->Arg(1)->Arg(6);

// Long lines that pass beside the image: only the rejection is paid.
void BM_LineToLongOutside(benchmark::State& state) {
    RunPath(state, {{kMin, -5000}, {kMax, -4000}, {kMin, kMax}});
}
BENCHMARK(BM_LineToLongOutside)->Arg(1)->Arg(6);

}  // namespace
