// Steps per second of the exact render, with a plain double loop of the same formulas as the
// yardstick. Run: build/bench/render_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <vector>

#include "render/engine/position_sinks.h"
#include "render/engine/render.h"
#include "render/engine/trajectory.h"
#include "render/engine/trajectory_bundle.h"
#include "render/engine/wide_lanes.h"

namespace {

constexpr std::int32_t kSteps = 10'000'000;
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

void ExactRender(benchmark::State& state, render::DrawType type, std::int32_t thickness) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, kSteps};
    request.type = type;
    request.thickness = thickness;
    for (auto _ : state) {
        const render::RenderResult result = render::Render(request);
        benchmark::DoNotOptimize(result.image.Data());
    }
    state.counters["steps/s"] =
        benchmark::Counter(double(kSteps) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ExactDots(benchmark::State& state) {
    ExactRender(state, render::DrawType::Dots, 1);
}
void BM_ExactLine1(benchmark::State& state) {
    ExactRender(state, render::DrawType::Line, 1);
}
void BM_ExactLine6(benchmark::State& state) {
    ExactRender(state, render::DrawType::Line, 6);
}

// 10^7 steps of the default attractor at 1920 x 1080, scaling 2: the dots render against the
// density render, which counts the same steps and maps the counts to colours, at 1 and at 4
// times the resolution. Steps are the items processed.
void Render1080p(benchmark::State& state, render::DrawType type, std::int32_t supersample) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, kSteps};
    request.pixelScale = 20.0;
    request.width = 1920;
    request.height = 1080;
    request.type = type;
    request.density.supersample = supersample;
    request.density.keepCounts = false;  // as quivvel-render without --counts
    for (auto _ : state) {
        const render::RenderResult result = render::Render(request);
        benchmark::DoNotOptimize(result.image.Data());
    }
    state.SetItemsProcessed(std::int64_t{kSteps} * state.iterations());
}

// The same density render seen from a turned view, with one trajectory (the x87 loop) and with
// eight (the lockstep): the explorer's case while the attractor is being turned.
void DensityView(benchmark::State& state) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, kSteps};
    request.pixelScale = 20.0;
    request.width = 1920;
    request.height = 1080;
    request.type = render::DrawType::Density;
    request.view = render::ViewAngles{30.0, 20.0, 0.0};
    request.trajectories = static_cast<std::int32_t>(state.range(0));
    request.threads = 1;
    request.density.keepCounts = false;
    for (auto _ : state) {
        const render::RenderResult result = render::Render(request);
        benchmark::DoNotOptimize(result.image.Data());
    }
    state.SetItemsProcessed(std::int64_t{kSteps} * state.iterations());
}

void BM_ExactDots_1080p(benchmark::State& state) {
    Render1080p(state, render::DrawType::Dots, 1);
}
void BM_Density_1080p(benchmark::State& state) {
    Render1080p(state, render::DrawType::Density, 1);
}
void BM_Density_1080p_S4(benchmark::State& state) {
    Render1080p(state, render::DrawType::Density, 4);
}

// The density render of the default window with its Count shared among several trajectories,
// stepped side by side in bundles and spread over threads.
void DensityTrajectories(benchmark::State& state) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, kSteps};
    request.type = render::DrawType::Density;
    request.density.keepCounts = false;
    request.trajectories = static_cast<std::int32_t>(state.range(0));
    request.threads = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        const render::RenderResult result = render::Render(request);
        benchmark::DoNotOptimize(result.image.Data());
    }
    state.SetItemsProcessed(std::int64_t{kSteps} * state.iterations());
}

// One bundle of eight trajectories counted at 640 × 480 on this thread, in each lockstep
// arithmetic: 0 the x87 unit, 1 the fastest this processor has (the vector unit where it has
// AVX2 with FMA).
void Bundle8(benchmark::State& state) {
    render::StepSetup setup;
    setup.params = {10.0, 28.0, kFieldC, kSteps};
    setup.pixelScale = render::ScaleBase;
    setup.halfWidth = 320;
    setup.halfHeight = 240;
    const auto arithmetic =
        state.range(0) == 0 ? render::LockstepArithmetic::X87 : render::LockstepArithmetic::Fastest;
    for (auto _ : state) {
        render::DensityCounts counts(640, 480);
        render::DensityCounter counter(counts, 1);
        std::atomic<std::int64_t> stepsDone{0};
        const std::atomic<bool> stop{false};
        render::RunBundle(setup, 8, 1, 8, counter, stepsDone, stop, arithmetic);
        benchmark::DoNotOptimize(counts.counts.data());
    }
    state.SetItemsProcessed(std::int64_t{kSteps} * state.iterations());
}

// The vector step alone, without counting: eight lanes in two registers, in each instruction
// set this processor has (1 AVX2, 2 AVX-512).
void WideStep(benchmark::State& state) {
    const auto unit = static_cast<render::VectorUnit>(state.range(0));
    if (render::ProcessorVectorUnit() < unit) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    render::StepSetup setup;
    setup.params = {10.0, 28.0, kFieldC, 0};
    setup.pixelScale = render::ScaleBase;
    std::vector<gfx::Point> positions(std::size_t{256} * render::kWideMostLanes);
    render::WideLanes lanes;
    for (int l = 0; l < render::kWideMostLanes; ++l) {
        const render::Point3 p = render::TrajectoryStart(l + 1);
        lanes.x[l] = p.x;
        lanes.y[l] = p.y;
        lanes.z[l] = p.z;
    }
    std::int64_t steps = 0;
    for (auto _ : state) {
        steps += render::IntegrateWideLanes(setup, lanes, 2, positions.data(), 256, unit).completed;
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(steps * render::kWideMostLanes);
}

// The yardstick: the same Euler steps in plain double arithmetic, each point written as a dot.
void BM_PlainDoubleDots(benchmark::State& state) {
    for (auto _ : state) {
        gfx::Bitmap image(640, 480);
        double x = 0.1, y = 0.0, z = 0.0;
        const double a = 10.0, b = 28.0, c = kFieldC, ts = render::TimeStep, scale = 10.0;
        for (std::int32_t i = 0; i < kSteps; ++i) {
            const double x1 = ts * a * (y - x) + x;
            const double y1 = ((b - z) * x - y) * ts + y;
            const double z1 = (x * y - c * z) * ts + z;
            x = x1;
            y = y1;
            z = z1;
            const auto px = static_cast<std::int32_t>(x * scale) + 320;
            const auto py = static_cast<std::int32_t>(y * scale) + 240;
            if (i > 100 && image.Contains(px, py)) {
                image.Row(py)[px] = 0xFFFFFF;
            }
        }
        benchmark::DoNotOptimize(image.Data());
    }
    state.counters["steps/s"] =
        benchmark::Counter(double(kSteps) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainDoubleDots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactDots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactLine1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactLine6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactDots_1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Density_1080p)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Density_1080p_S4)->Unit(benchmark::kMillisecond);
BENCHMARK(DensityView)
    ->Name("BM_Density_View")
    ->Arg(1)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Bundle8)->Name("BM_Bundle8_Arithmetic")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WideStep)
    ->Name("BM_WideStep_Unit")
    ->Arg(static_cast<int>(render::VectorUnit::Avx2))
    ->Arg(static_cast<int>(render::VectorUnit::Avx512));
// Arguments: trajectories, threads. Real time, since the work runs on threads of its own.
BENCHMARK(DensityTrajectories)
    ->Name("BM_Density_Trajectories")
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Args({16, 2})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
