// The tone curves over the counts of a 3840 x 2160 density picture of 10^8 steps: the
// equalising curve, which ranks every lit pixel first, against the logarithm.
// Run: build/bench/tone_bench
#include <benchmark/benchmark.h>

#include <cstdint>

#include "render/engine/render.h"
#include "render/look/histogram_equaliser.h"
#include "render/look/tone_map.h"

namespace {

const render::DensityCounts& Counts() {
    static const render::DensityCounts counts = [] {
        render::RenderRequest request;
        request.params.Count = 100'000'000;
        request.pixelScale = render::ScaleBase * 8.0;
        request.width = 3840;
        request.height = 2160;
        request.type = render::DrawType::Density;
        request.density.keepCounts = true;
        request.threads = 2;
        return render::Render(request).counts;
    }();
    return counts;
}

void ToneMap(benchmark::State& state, render::Tone tone) {
    const render::DensityCounts& counts = Counts();
    render::ToneMapping mapping;
    mapping.tone = tone;
    mapping.gradient = render::Gradient::Parse("magma");
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::ToneMapImage(counts, mapping));
    }
    state.counters["pixels/s"] = benchmark::Counter(
        static_cast<double>(counts.counts.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(ToneMap, log, render::Tone::Log)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToneMap, eq, render::Tone::Equalised)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void EqualiserAlone(benchmark::State& state) {
    const render::DensityCounts& counts = Counts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::HistogramEqualiser(counts));
    }
}
BENCHMARK(EqualiserAlone)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// The glow over a toned 3840 × 2160 picture (the counts above), on one thread and on every
// core, for the radius: its cost does not grow with the radius.
void GlowAlone(benchmark::State& state) {
    render::ToneMapping mapping;
    mapping.gradient = render::Gradient::Parse("magma");
    const gfx::Bitmap toned = render::ToneMapImage(Counts(), mapping);
    const render::Glow glow{static_cast<double>(state.range(0)), 1};
    const auto threads = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        gfx::Bitmap image = toned;
        state.ResumeTiming();
        render::ApplyGlow(image, glow, threads);
        benchmark::DoNotOptimize(image.Data());
    }
}
BENCHMARK(GlowAlone)
    ->ArgNames({"radius", "threads"})
    ->ArgsProduct({{8, 1000}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
