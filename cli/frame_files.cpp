/*
 * Writes one animation frame: its picture and, when a counts file is asked for, its density
 * counts. Both names get the frame's number, and both files go through WriteFileSafely with a sink
 * that refuses data once the shared stop flag is set. The flag is only read here, with relaxed
 * ordering, as no other data is passed along with it.
 */
#include "cli/frame_files.h"

#include "cli/frame_names.h"
#include "cli/output.h"
#include "render/bmp_writer.h"
#include "render/file_output.h"
#include "render/npy_writer.h"

namespace cli {

namespace {

// As a single picture is written, so a frame's file has the same bytes.
constexpr std::size_t kBmpBandBytes = std::size_t{1} << 20;

// Holds references to both arguments, so the returned sink must not outlive them. After a stop it
// returns false without calling the inner sink.
render::ByteSink UntilStopped(const render::ByteSink& sink, const std::atomic<bool>& stop) {
    return [&sink, &stop](const void* data, std::size_t size) {
        return !stop.load(std::memory_order_relaxed) && sink(data, size);
    };
}

}  // namespace

void WriteFrameFiles(const CliOptions& options, std::int32_t frame,
                     const render::RenderResult& result, const std::vector<render::PngText>& texts,
                     const std::atomic<bool>& stop) {
    const std::int32_t frames = options.animation.frames;
    const render::KeepGoing going = [&stop] { return !stop.load(std::memory_order_relaxed); };
    const bool png = OutputKindOf(options.output) == OutputKind::Png;
    render::WriteFileSafely(NumberedName(options.output, frame, frames),
                            [&](render::ByteSink& sink) {
                                const render::ByteSink checked = UntilStopped(sink, stop);
                                // Depth is tested before the file's ending: a 16-bit frame is in
                                // deepImage and goes out as PNG, while the others take their
                                // format from the name.
                                if (options.settings.depth == 16) {
                                    render::WritePng(result.deepImage, texts, checked, going, 1);
                                } else if (png) {
                                    render::WritePng(result.image, texts, checked, going, 1);
                                } else {
                                    render::WriteBmpInBands(result.image, checked, kBmpBandBytes);
                                }
                            });
    // A second safe write, begun after the picture's call has returned; the two files are not put
    // in place as one.
    if (!options.countsFile.empty()) {
        render::WriteFileSafely(NumberedName(options.countsFile, frame, frames),
                                [&](render::ByteSink& sink) {
                                    render::WriteNpyCounts(result.counts, UntilStopped(sink, stop));
                                });
    }
}

}  // namespace cli
