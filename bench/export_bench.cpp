// What exporting the trajectory costs beside the render it watches: the .npy and CSV points,
// the SVG picture and the meshes, each written to a sink that keeps nothing while
// render::Render hands the writer its steps, next to the same render without a writer.
// Run: build/bench/export_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/engine/render.h"
#include "render/exports/mesh_writer.h"
#include "render/exports/points_writer.h"
#include "render/pictures/svg_writer.h"

namespace {

// Runs the same render bare, with an observer that only counts points, and with a real writer as
// observer, so that subtracting one from another isolates the writer's share. Each step batch goes
// from render::Render through the observer to the writer's Add, and the formatted bytes end in a
// NullSink. The dots yardstick takes ten times the steps of the CSV, SVG and mesh runs, so compare
// those by steps/s, not by time per iteration.
constexpr std::int32_t kPointSteps = 10'000'000;
constexpr std::int32_t kTextSteps = 1'000'000;
// Given as a bit pattern so that the exact double is fixed, with no decimal rounding in between.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

render::RenderRequest Request(render::DrawType type, std::int32_t steps) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, steps};
    request.type = type;
    return request;
}

// Takes every block and keeps only its size.
struct NullSink {
    std::uint64_t bytes = 0;
    // The returned function holds a pointer to this object, so the NullSink must stay in place and
    // outlive the writer that was given it.
    render::ByteSink Sink() {
        return [this](const void* data, std::size_t size) {
            // Only the size is used below, so this keeps the compiler from treating the block
            // itself as unneeded.
            benchmark::DoNotOptimize(data);
            bytes += size;
            return true;
        };
    }
};

void Report(benchmark::State& state, std::int32_t steps, std::uint64_t bytes) {
    // kIsRate divides the total by the measured time: 5 iterations of 10'000'000 steps in 2
    // seconds show as 25'000'000 steps/s. Steps become a double first, so the product cannot
    // overflow 32 bits.
    state.counters["steps/s"] =
        benchmark::Counter(double(steps) * state.iterations(), benchmark::Counter::kIsRate);
    // A plain value, not a rate: the output size of one iteration.
    state.counters["bytes"] = double(bytes);
}

// The render alone, the yardstick for each writer.
void RenderOnly(benchmark::State& state, render::DrawType type, std::int32_t steps) {
    for (auto _ : state) {
        const render::RenderResult result = render::Render(Request(type, steps));
        benchmark::DoNotOptimize(result.image.Data());
    }
    Report(state, steps, 0);
}

// The render with a writer made by `make` watching its steps; `finish` ends the writer.
template <class Make, class Finish>
void RenderWithWriter(benchmark::State& state, render::DrawType type, std::int32_t steps, Make make,
                      Finish finish) {
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        // A new sink and writer for each iteration, since a finished writer has ended its output.
        // The sink is declared first and so destroyed last, after the writer that points to it.
        NullSink sink;
        auto writer = make(sink.Sink());
        render::RenderRequest request = Request(type, steps);
        request.observer = [&writer](const render::StepBatch& batch) { writer.Add(batch); };
        const render::RenderResult result = render::Render(request);
        // Must follow Render, when the last batch has been added, and precede the reading of
        // sink.bytes, so that whatever the writer hands over at its end is counted too. It is part
        // of the measured time.
        finish(writer);
        benchmark::DoNotOptimize(result.image.Data());
        // Assigned, not added up, so the counter shows one file's size however many iterations
        // run.
        bytes = sink.bytes;
    }
    Report(state, steps, bytes);
}

void BM_DotsRender(benchmark::State& state) {
    RenderOnly(state, render::DrawType::Dots, kPointSteps);
}

// The render's cost of handing its points over, with nobody doing anything with them.
void BM_DotsRenderObserved(benchmark::State& state) {
    // Less BM_DotsRender this gives the price of the observer call; BM_DotsRenderWithNpy less this
    // gives the price of the writer.
    for (auto _ : state) {
        std::uint64_t seen = 0;
        render::RenderRequest request = Request(render::DrawType::Dots, kPointSteps);
        request.observer = [&seen](const render::StepBatch& batch) { seen += batch.points.size(); };
        const render::RenderResult result = render::Render(request);
        benchmark::DoNotOptimize(seen);
        benchmark::DoNotOptimize(result.image.Data());
    }
    Report(state, kPointSteps, 0);
}

void BM_DotsRenderWithNpy(benchmark::State& state) {
    const render::PointsOptions options{render::RowChoice::AllSteps, state.range(0) != 0};
    RenderWithWriter(
        state, render::DrawType::Dots, kPointSteps,
        [&options](render::ByteSink sink) {
            // The row count is passed before any step arrives, as a .npy file states its shape in
            // the header, ahead of the data.
            return render::NpyPointsWriter(options, std::move(sink), kPointSteps);
        },
        [](render::NpyPointsWriter& writer) { benchmark::DoNotOptimize(writer.Finish()); });
}

// The writer alone: 10 million steps of recorded batches, so its own rate shows.
void BM_NpyWriterOnly(benchmark::State& state) {
    // Static, so the recording is made once, outside the timed loop, and kept when the library
    // calls this function again to settle the number of iterations.
    static const std::vector<render::Point3> points = [] {
        std::vector<render::Point3> recorded;
        render::RenderRequest request = Request(render::DrawType::Dots, 1 << 20);
        request.observer = [&recorded](const render::StepBatch& batch) {
            recorded.insert(recorded.end(), batch.points.begin(), batch.points.end());
        };
        render::Render(request);
        return recorded;
    }();
    // Divides the 1 << 20 recorded steps evenly into 1024 batches, so with one point per step a
    // batch never runs past the end of the recording. Change the two together.
    constexpr std::size_t kBatch = 1024;
    for (auto _ : state) {
        NullSink sink;
        render::NpyPointsWriter writer({}, sink.Sink(), kPointSteps);
        for (std::int32_t step = 0; step < kPointSteps; step += kBatch) {
            // Replays the recording in a circle: step 1'048'576 reads from index 0 again, while
            // the step number handed to the writer keeps rising.
            const std::size_t at = static_cast<std::size_t>(step) % points.size();
            // 10'000'000 is no multiple of 1024: after 9765 full batches, at step 9'999'360, the
            // last one holds 640 points.
            const std::size_t size = std::min<std::size_t>(kBatch, kPointSteps - step);
            writer.Add({step, std::span(points).subspan(at, size), {}, 0});
        }
        benchmark::DoNotOptimize(writer.Finish());
    }
    Report(state, kPointSteps, 0);
}

void BM_DotsRenderWithCsv(benchmark::State& state) {
    const render::PointsOptions options{render::RowChoice::AllSteps, state.range(0) != 0};
    RenderWithWriter(
        state, render::DrawType::Dots, kTextSteps,
        [&options](render::ByteSink sink) {
            return render::CsvPointsWriter(options, std::move(sink));
        },
        [](render::CsvPointsWriter& writer) { writer.Finish(); });
}

void BM_LineRender(benchmark::State& state) {
    RenderOnly(state, render::DrawType::Line, kTextSteps);
}

void BM_LineRenderWithSvg(benchmark::State& state) {
    // Only describes the picture to the SVG writer; RenderWithWriter builds its own request from
    // the same type and steps, and the two must agree.
    const render::RenderRequest request = Request(render::DrawType::Line, kTextSteps);
    RenderWithWriter(
        state, render::DrawType::Line, kTextSteps,
        [&request](render::ByteSink sink) {
            return render::SvgWriter(render::SvgPictureOf(request), {}, std::move(sink));
        },
        [](render::SvgWriter& writer) { writer.Finish(); });
}

void BM_DotsRenderWithSvg(benchmark::State& state) {
    const render::RenderRequest request = Request(render::DrawType::Dots, kTextSteps);
    RenderWithWriter(
        state, render::DrawType::Dots, kTextSteps,
        [&request](render::ByteSink sink) {
            return render::SvgWriter(render::SvgPictureOf(request), {}, std::move(sink));
        },
        [](render::SvgWriter& writer) { writer.Finish(); });
}

void BM_DotsRenderWithMesh(benchmark::State& state) {
    const auto format = static_cast<render::MeshFormat>(state.range(0));
    RenderWithWriter(
        state, render::DrawType::Dots, kTextSteps,
        [format](render::ByteSink sink) {
            // Takes the step count up front like the .npy writer; a PLY header states its number
            // of vertices before the first one.
            return render::MeshWriter(format, {}, std::move(sink), kTextSteps);
        },
        [](render::MeshWriter& writer) { benchmark::DoNotOptimize(writer.Finish()); });
}

BENCHMARK(BM_DotsRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotsRenderObserved)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotsRenderWithNpy)->ArgName("pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NpyWriterOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotsRenderWithCsv)->ArgName("pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRenderWithSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DotsRenderWithSvg)->Unit(benchmark::kMillisecond);
// Benchmark arguments are integers, so the format travels as its enum value and is cast back
// inside the benchmark.
BENCHMARK(BM_DotsRenderWithMesh)
    ->ArgName("ply")
    ->Arg(static_cast<int>(render::MeshFormat::Obj))
    ->Arg(static_cast<int>(render::MeshFormat::Ply))
    ->Unit(benchmark::kMillisecond);

}  // namespace
