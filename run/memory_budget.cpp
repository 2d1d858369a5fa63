#include "run/memory_budget.h"

#include <algorithm>
#include <thread>

#include "render/engine/shared_counters.h"
#include "render/engine/trajectory_bundle.h"
#include "render/png/png_band_deflate.h"
#include "run/animation.h"
#include "run/memory_use.h"
#include "run/outputs/output.h"
#include "run/outputs/video.h"
#include "run/settings/look_text.h"

namespace run {

namespace {

// The BMP writer's band and the copy of a temporary into a stream or an in-place file.
constexpr std::uint64_t kWriterBlocks = std::uint64_t{2} << 20;

std::uint64_t PngBytes(const render::RenderRequest& request, unsigned threads) {
    const bool transparent =
        render::CountsPixels(request.type) ? request.density.look.transparent : request.transparent;
    const std::uint64_t samples =
        (render::CountsPixels(request.type) && request.density.deep ? 2 : 1) *
        (transparent ? 4 : 3);
    const std::uint64_t row =
        SaturatingProduct(static_cast<std::uint64_t>(std::max(request.width, 0)), samples);
    if (row > (std::uint64_t{1} << 40)) {
        return row;  // beyond any file a PNG can hold: the writer refuses it first
    }
    return render::PngDeflateBytes(static_cast<std::size_t>(row + 1), request.height, threads);
}

// One picture (or frame) and the writing of its file on `pngThreads` threads.
std::uint64_t PictureMemory(const RunOptions& options, const render::RenderRequest& request,
                            unsigned pngThreads) {
    // A run that writes no file (the Python module's arrays) has no writer's blocks.
    std::uint64_t bytes =
        SaturatingSum(RenderMemoryOf(request).Total(), options.output.empty() ? 0 : kWriterBlocks);
    const std::optional<OutputKind> kind = OutputKindOf(options.output);
    if (kind == OutputKind::Png || (render::CountsPixels(request.type) && request.density.deep)) {
        bytes = SaturatingSum(bytes, PngBytes(request, pngThreads));
    }
    return bytes;
}

}  // namespace

std::uint64_t RunMemory(const RunOptions& options, const render::RenderRequest& request) {
    if (options.animation.frames <= 0) {
        return PictureMemory(options, request, std::max(1u, std::thread::hardware_concurrency()));
    }
    render::RenderRequest frame = request;
    frame.threads = 1;
    const auto threads = static_cast<std::uint64_t>(AnimationThreads(options));
    std::uint64_t perFrame = PictureMemory(options, frame, 1);
    if (VideoFormatOf(options.output)) {
        // Each frame waits as RGB for ffmpeg, up to two a thread.
        const std::uint64_t rgb = SaturatingProduct(
            SaturatingProduct(static_cast<std::uint64_t>(std::max(request.width, 0)),
                              static_cast<std::uint64_t>(std::max(request.height, 0))),
            3);
        perFrame = SaturatingSum(perFrame, SaturatingProduct(rgb, 2));
    }
    return SaturatingProduct(perFrame, threads);
}

bool WithinMemoryLimit(const RunOptions& options, std::uint64_t need) noexcept {
    return need <= options.maxMemory;
}

std::string MemoryProblem(const RunOptions& options, const render::RenderRequest& request) {
    const std::uint64_t need = RunMemory(options, request);
    if (WithinMemoryLimit(options, need)) {
        return {};
    }
    const auto [needText, limitText] = DistinctByteCounts(need, options.maxMemory);
    const std::string what = options.animation.frames > 0 ? "the frames of a " : "a ";
    return "--max-memory: " + what + SizeText(options.settings.size) + " picture need" +
           (options.animation.frames > 0 ? "" : "s") + " " + needText +
           " for its images, counters and compression, more than the limit of " + limitText +
           "; choose a smaller --size, fewer --trajectories or -j, or raise --max-memory";
}

std::string CountersProblem(const RunOptions& options) {
    const RenderSettings& s = options.settings;
    // Each thread of a render of several trajectories counts into counters of its own, unless
    // the picture is large enough for one set.
    const std::int32_t counting =
        render::ShareTrajectories(s.trajectories, ThreadsOf(options)).threads;
    const std::int32_t counterSets =
        render::CountsIntoOneSet(s.size.width, s.size.height, counting) ? 1 : counting;
    const std::uint64_t bytes = render::CountingBytes(s.size.width, s.size.height, counting);
    if (WithinMemoryLimit(options, bytes)) {
        return {};
    }
    const std::string threads =
        counterSets > 1 ? " on " + std::to_string(counterSets) + " threads" : "";
    const auto [need, limit] = DistinctByteCounts(bytes, options.maxMemory);
    return "--max-memory: the counters of a " + SizeText(s.size) + " image" + threads + " need " +
           need + ", more than the limit of " + limit + "; choose a smaller --size" +
           (counterSets > 1 ? " or -j" : "") + " or raise --max-memory";
}

std::uint64_t PointsBytes(std::uint64_t rows, std::size_t columns) noexcept {
    return SaturatingProduct(SaturatingProduct(rows, columns), sizeof(double));
}

}  // namespace run
