// Frames per second of an animation: 32 frames of 640 x 480 at 10^6 steps, the yaw swept,
// made by the animation's scheduler on 1 and 2 threads exactly as quivvel-render --frames
// makes them (one thread per frame), without the files. The goal on two cores is 2 threads at
// 1.8 times the frames per second of one.
// Run: build/bench/animation_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <atomic>

#include "cli/parsing/options.h"
#include "render/png/png_writer.h"
#include "run/animation.h"
#include "run/frame_scheduler.h"
#include "run/outputs/video.h"

namespace {

constexpr std::int32_t kFrames = 32;

run::RunOptions AnimationOptions(const char* type) {
    return cli::ParseOptions({"--frames", std::to_string(kFrames), "--count", "1000000", "--type",
                              type, "--sweep", "yaw=0:90", "--size", "640x480", "-o", "bench.png"},
                             run::InitialSettings(), {});
}

// What each worker does after the render: the RGB a video is sent, or a PNG frame's bytes.
enum class Product { VideoRgb, PngFile };

void Animation(benchmark::State& state, const char* type, Product product) {
    const run::RunOptions options = AnimationOptions(type);
    const run::AnimationFrames frames(options);
    const auto threads = static_cast<std::int32_t>(state.range(0));
    std::atomic<std::uint64_t> bytes{0};
    run::FrameWork work;
    work.make = [&](std::int32_t number, const std::atomic<bool>& stop) {
        const run::RenderSettings settings = frames.SettingsOf(number);
        const render::RenderResult result = frames.Render(settings, stop);
        run::FinishedFrame frame;
        if (product == Product::VideoRgb) {
            frame.pixels = run::Rgb24Of(result.image);
        } else {
            bytes += render::EncodePng(result.image, {}, 1).size();
        }
        return frame;
    };
    work.deliver = [&](std::int32_t, run::FinishedFrame& frame) { bytes += frame.pixels.size(); };
    work.keepGoing = [] { return true; };
    for (auto _ : state) {
        run::RunFrames({1, kFrames, threads, 2 * threads}, work);
    }
    benchmark::DoNotOptimize(bytes.load());
    state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_AnimationDots(benchmark::State& state) {
    Animation(state, "dots", Product::VideoRgb);
}
void BM_AnimationDotsPng(benchmark::State& state) {
    Animation(state, "dots", Product::PngFile);
}
void BM_AnimationDensity(benchmark::State& state) {
    Animation(state, "density", Product::VideoRgb);
}

}  // namespace

// The work runs on the scheduler's threads: real time is the measure.
BENCHMARK(BM_AnimationDots)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationDotsPng)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimationDensity)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
