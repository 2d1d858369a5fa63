/*
 * Writes a frame's picture, then its counts if they are wanted, into pending files and commits
 * them as the last step. The stop flag is read before each block and again by the commit, so a
 * late stop can still keep finished files from being put in place.
 */
#include "run/frame_files.h"

#include <memory>

#include "files/file_output.h"
#include "render/pictures/npy_writer.h"
#include "run/outputs/frame_names.h"
#include "run/outputs/output.h"

namespace run {

namespace {

// Reports a stop as a failed write, which ends the writer at its next block. Both arguments are
// held by reference and must outlive the returned sink.
render::ByteSink UntilStopped(const render::ByteSink& sink, const std::atomic<bool>& stop) {
    return [&sink, &stop](const void* data, std::size_t size) {
        return !stop.load(std::memory_order_relaxed) && sink(data, size);
    };
}

}  // namespace

void WriteFrameFiles(const RunOptions& options, std::int32_t frame,
                     const render::RenderResult& result, const std::vector<render::PngText>& texts,
                     const std::atomic<bool>& stop) {
    const std::int32_t frames = options.animation.frames;
    const render::KeepGoing going = [&stop] { return !stop.load(std::memory_order_relaxed); };
    // Written as a single picture is, so a frame's file has the same bytes; the frames already
    // keep every core busy.
    render::PendingFile picture(NumberedName(options.output, frame, frames));
    // Stays null when no counts are asked for, which later selects the commit of the picture
    // alone.
    std::unique_ptr<render::PendingFile> counts;
    if (!options.countsFile.empty()) {
        counts =
            std::make_unique<render::PendingFile>(NumberedName(options.countsFile, frame, frames));
    }
    picture.Write([&](render::ByteSink& sink, const render::PatchAt&) {
        WritePictureBlocks(*OutputKindOf(options.output), result, options.settings.depth == 16,
                           texts, UntilStopped(sink, stop), going, 1);
    });
    if (!counts) {
        render::CommitTogether({&picture}, [&stop] { return !stop.load(); });
        return;
    }
    counts->Write([&](render::ByteSink& sink, const render::PatchAt&) {
        render::WriteNpyCounts(result.counts, UntilStopped(sink, stop));
    });
    // Reached only after both writes have returned; an exception from either one skips the commit.
    render::CommitTogether({&picture, counts.get()}, [&stop] { return !stop.load(); });
}

}  // namespace run
