// The explorer's drawing pipeline without a screen, at 1280 × 800 with eight trajectories on
// every core: the time from a view change to its first picture, pictures a second while the
// view keeps changing (a drag), how soon a change stops the drawing under way, and refining
// speed against one render of the same settings.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "explorer/drawing.h"
#include "explorer/explorer_settings.h"
#include "explorer/view_moves.h"
#include "render/engine/progressive_density.h"
#include "render/engine/render.h"
#include "run/settings/field_reading.h"

namespace {

run::RenderSettings Settings(const char* count) {
    run::RenderSettings s = explorer::OpeningSettings();
    run::ApplySetting(s, "size", "1280x800");
    run::ApplySetting(s, "scale", "1.2");
    run::ApplySetting(s, "count", count);
    run::ApplySetting(s, "view", "30,20");
    return s;
}

explorer::DrawingOrder OrderOf(const run::RenderSettings& s, std::uint64_t generation) {
    explorer::DrawingOrder order;
    order.generation = generation;
    order.request = run::ReadSettings(s);
    order.request.threads = static_cast<std::int32_t>(std::thread::hardware_concurrency());
    return order;
}

// The drawing with a way to wait for a picture of some generation in some state.
class Waiter {
  public:
    Waiter() : drawing_([this](explorer::DrawnPicture p) { Take(p); }) {}

    void Draw(const explorer::DrawingOrder& order) { drawing_.Draw(order); }
    void WaitFor(std::uint64_t generation, bool done) {
        std::unique_lock lock(mutex_);
        seen_.wait(lock, [&] { return generation_ >= generation && (!done || done_); });
    }

  private:
    void Take(const explorer::DrawnPicture& p) {
        const std::lock_guard lock(mutex_);
        generation_ = p.generation;
        done_ = p.state == explorer::DrawingState::Done;
        seen_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable seen_;
    std::uint64_t generation_ = 0;
    bool done_ = false;
    explorer::Drawing drawing_;
};

// Each iteration turns the view by a pixel's drag and waits for its first picture: the time
// from a change to its picture, and its inverse, pictures a second while dragging. With `fit`,
// each change also frames the picture (the opening picture, a double-click, F), and the
// framing's pre-run comes first.
void FirstPictures(benchmark::State& state, bool fit) {
    run::RenderSettings s = Settings("100000000");
    Waiter waiter;
    std::uint64_t generation = 0;
    for (auto _ : state) {
        explorer::Turn(s.view, explorer::kDegreesPerPixel, 0);
        explorer::DrawingOrder order = OrderOf(s, ++generation);
        order.fit = fit;
        waiter.Draw(order);
        waiter.WaitFor(generation, false);
    }
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_Explorer_ChangeToFirstPicture(benchmark::State& state) {
    FirstPictures(state, false);
}
void BM_Explorer_FitToFirstPicture(benchmark::State& state) {
    FirstPictures(state, true);
}
BENCHMARK(BM_Explorer_ChangeToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Explorer_FitToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// A change stops the drawing under way: the time from the stop to the end of the pass on every
// thread, once the pass has run a while.
void BM_Explorer_StopToIdle(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const explorer::DrawingOrder order = OrderOf(Settings("100000000"), 1);
    for (auto _ : state) {
        render::ProgressiveDensity density(order.request);
        std::atomic<bool> stop{false};
        Clock::time_point ended;
        std::thread pass([&] {
            density.Advance(density.TotalSteps(), stop);
            ended = Clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Clock::time_point stopped = Clock::now();
        stop.store(true);
        pass.join();
        state.SetIterationTime(std::chrono::duration<double>(ended - stopped).count());
    }
}
BENCHMARK(BM_Explorer_StopToIdle)->Unit(benchmark::kMillisecond)->UseManualTime();

constexpr std::int64_t kRefineSteps = 100'000'000;

// Refining to the Count in passes, a picture after each...
void BM_Explorer_RefineToTheCount(benchmark::State& state) {
    const run::RenderSettings s = Settings("100000000");
    Waiter waiter;
    std::uint64_t generation = 0;
    for (auto _ : state) {
        waiter.Draw(OrderOf(s, ++generation));
        waiter.WaitFor(generation, true);
    }
    state.counters["steps/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRefineSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Explorer_RefineToTheCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// ...against quivvel-render's one render of the same settings.
void BM_Explorer_OneRenderOfTheSameSettings(benchmark::State& state) {
    const explorer::DrawingOrder order = OrderOf(Settings("100000000"), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(render::Render(order.request));
    }
    state.counters["steps/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kRefineSteps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Explorer_OneRenderOfTheSameSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
