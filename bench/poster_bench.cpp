// What a density picture costs by its size: the cost of one more step (scattered increments
// into counters that outgrow the caches) and the fixed costs of the picture itself (counters
// made and zeroed, the counts toned into an image). Run:
//   build/bench/poster_bench --benchmark_counters_tabular=true
// and compare the rows of one run with each other, never with figures from another machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <thread>

#include "render/engine/render.h"

namespace {

const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});
constexpr std::int32_t kTrajectories = 16;
// The step's cost is the difference between these two runs, over the difference of their
// steps: what the picture costs whatever its steps (counters, toning, threads) cancels out.
constexpr std::int32_t kFewSteps = 20'000'000;
constexpr std::int32_t kManySteps = 200'000'000;

// A square picture of `side` pixels (640 × 480 for side 0) with the default attractor framed
// to fill it about as the default picture fills 640 × 480.
render::RenderRequest Picture(std::int32_t side, std::int32_t threads, std::int32_t steps) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, steps};
    request.type = render::DrawType::Density;
    request.width = side == 0 ? 640 : side;
    request.height = side == 0 ? 480 : side;
    request.pixelScale = render::ScaleBase * (side == 0 ? 1.0 : side / 480.0);
    request.trajectories = kTrajectories;
    request.threads = threads;
    request.density.keepCounts = false;
    return request;
}

double SecondsOf(const render::RenderRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    const render::RenderResult result = render::Render(request);
    benchmark::DoNotOptimize(result.image.Data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::int32_t ThreadsOf(std::int64_t arg) {
    return arg == 0 ? static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()))
                    : static_cast<std::int32_t>(arg);
}

// Arguments: side (0 for 640 × 480), threads (0 for every core). The time of an iteration is
// the many-step run's less the few-step run's, so items per second are the marginal steps.
void StepCost(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::int32_t threads = ThreadsOf(state.range(1));
    double seconds = 0;
    for (auto _ : state) {
        const double few = SecondsOf(Picture(side, threads, kFewSteps));
        const double many = SecondsOf(Picture(side, threads, kManySteps));
        state.SetIterationTime(many - few);
        seconds += many - few;
    }
    const std::int64_t marginal = std::int64_t{kManySteps} - kFewSteps;
    state.SetItemsProcessed(marginal * state.iterations());
    state.counters["ns/step"] = seconds * 1e9 / static_cast<double>(marginal * state.iterations());
}

// Argument: side. A picture of no drawn step: its counters made, zeroed and summed, and the
// counts toned into an image, on every core.
void FixedCost(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        state.SetIterationTime(SecondsOf(Picture(side, ThreadsOf(0), 0)));
    }
}

BENCHMARK(StepCost)
    ->Name("BM_Poster_StepCost")
    ->ArgNames({"side", "threads"})
    ->ArgsProduct({{0, 4000, 16000}, {1, 0}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FixedCost)
    ->Name("BM_Poster_FixedCost")
    ->ArgNames({"side"})
    ->Args({0})
    ->Args({4000})
    ->Args({16000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
