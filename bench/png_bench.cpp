// Writing a poster-sized render: the PNG (compressed on 1, 2 or every thread) against the BMP
// of the same image, both into a sink that drops the bytes, so that only the encoding counts.
// Run: build/bench/png_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>

#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "render/png/png_writer.h"

namespace {

constexpr std::int32_t kSide = 8000;

// The attractor at ten times the usual scale, drawn once for every benchmark.
const gfx::Bitmap& PosterImage() {
    static const gfx::Bitmap image = [] {
        render::RenderRequest request;
        request.params.Count = 10'000'000;
        request.pixelScale = render::ScaleBase * 10.0;
        request.width = kSide;
        request.height = kSide;
        return render::Render(request).image;
    }();
    return image;
}

// The same picture at 16 bits per sample.
const render::DeepImage& DeepPosterImage() {
    static const render::DeepImage image = [] {
        const gfx::Bitmap& picture = PosterImage();
        render::DeepImage deep(picture.Width(), picture.Height());
        for (std::int32_t y = 0; y < deep.height; ++y) {
            for (std::int32_t x = 0; x < deep.width; ++x) {
                const std::uint32_t p = picture.Row(y)[x];
                std::uint16_t* sample = deep.Row(y) + 3 * x;
                sample[0] = static_cast<std::uint16_t>((p >> 16 & 0xFF) * 257);
                sample[1] = static_cast<std::uint16_t>((p >> 8 & 0xFF) * 257);
                sample[2] = static_cast<std::uint16_t>((p & 0xFF) * 257);
            }
        }
        return deep;
    }();
    return image;
}

struct CountingSink {
    std::uint64_t bytes = 0;
    bool operator()(const void*, std::size_t size) {
        bytes += size;
        return true;
    }
};

// Arg 0: every hardware thread.
unsigned Threads(const benchmark::State& state) {
    return state.range(0) == 0 ? std::thread::hardware_concurrency()
                               : static_cast<unsigned>(state.range(0));
}

void BM_Png8000(benchmark::State& state) {
    const gfx::Bitmap& image = PosterImage();
    std::uint64_t fileBytes = 0;
    for (auto _ : state) {
        CountingSink counted;
        render::WritePng(image, {}, std::ref(counted), {}, Threads(state));
        fileBytes = counted.bytes;
    }
    state.counters["file MB"] = double(fileBytes) / 1e6;
}
BENCHMARK(BM_Png8000)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeepPng8000(benchmark::State& state) {
    const render::DeepImage& image = DeepPosterImage();
    std::uint64_t fileBytes = 0;
    for (auto _ : state) {
        CountingSink counted;
        render::WritePng(image, {}, std::ref(counted), {}, Threads(state));
        fileBytes = counted.bytes;
    }
    state.counters["file MB"] = double(fileBytes) / 1e6;
}
BENCHMARK(BM_DeepPng8000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the BMP as quivvel-render writes it, in bands of about 1 MiB.
void BM_Bmp8000(benchmark::State& state) {
    const gfx::Bitmap& image = PosterImage();
    std::uint64_t fileBytes = 0;
    for (auto _ : state) {
        CountingSink counted;
        render::WriteBmpInBands(image, std::ref(counted), std::size_t{1} << 20);
        fileBytes = counted.bytes;
    }
    state.counters["file MB"] = double(fileBytes) / 1e6;
}
BENCHMARK(BM_Bmp8000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
