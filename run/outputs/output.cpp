/*
 * Chooses a format from the output's name and sends finished pictures, event tables and density
 * counts to byte sinks. WriteImage, WriteEvents and WriteCounts share one pattern: the pending
 * file calls back with its sink, which Interruptible wraps before the format's writer gets it. An
 * interruption therefore reaches the writer as a refused block, just as a failed write does.
 * WritePictureBlocks picks the picture's writer and knows nothing of files, so it serves other
 * sinks too.
 */
#include "run/outputs/output.h"
#include "render/exports/events_writer.h"

#include <limits>
#include <utility>

#include "files/file_output.h"
#include "render/pictures/bmp_writer.h"
#include "render/pictures/npy_writer.h"
#include "render/png/png_writer.h"
#include "rtl/file_descriptor.h"

namespace run {

namespace {

// Pixel rows go out in blocks of about this size, so that writing a poster-sized BMP needs no
// second copy of the image.
constexpr std::size_t kBmpBandBytes = std::size_t{1} << 20;

// Asked by the PNG writer as it goes: compressing a large picture takes seconds.
render::KeepGoing UntilInterrupted(const volatile std::sig_atomic_t* interrupted) {
    // The pointer is captured, not the flag's value, so each call sees the flag as it is then.
    // Null means the work cannot be interrupted.
    return [interrupted] { return interrupted == nullptr || *interrupted == 0; };
}

}  // namespace

render::ByteSink Interruptible(const render::ByteSink& sink,
                               const volatile std::sig_atomic_t* interrupted) {
    // `sink` is captured by reference and must outlive the returned sink. The flag is tested
    // first, so after an interruption the inner sink is not called at all.
    return [&sink, interrupted](const void* data, std::size_t size) {
        return (interrupted == nullptr || *interrupted == 0) && sink(data, size);
    };
}

std::optional<OutputKind> OutputKindOf(std::string_view name) {
    if (name == "-") {
        return OutputKind::StandardOutput;
    }
    constexpr std::pair<std::string_view, OutputKind> kExtensions[] = {{".bmp", OutputKind::Bmp},
                                                                       {".png", OutputKind::Png},
                                                                       {".svg", OutputKind::Svg},
                                                                       {".obj", OutputKind::Obj},
                                                                       {".ply", OutputKind::Ply}};
    for (const auto& [extension, kind] : kExtensions) {
        if (HasExtension(name, extension)) {
            return kind;
        }
    }
    return std::nullopt;
}

bool FitsOutput(OutputKind kind, ImageSize size) {
    if (kind != OutputKind::Bmp && kind != OutputKind::StandardOutput) {
        return true;
    }
    // Standard output is checked as well because it also carries a BMP. The headers are taken off
    // the 32-bit limit instead of being added to the image's size.
    const std::uint64_t imageBytes = render::BmpRowLength(size.width, render::kBmpBitCount) *
                                     static_cast<std::uint64_t>(size.height);
    return imageBytes <= std::numeric_limits<std::uint32_t>::max() - render::kBmpFileHeaderSize -
                             render::kBmpInfoHeaderSize;
}

render::ByteSink DescriptorSink(int fd) {
    return [fd](const void* data, std::size_t size) { return rtl::WriteAll(fd, data, size); };
}

void WritePictureBlocks(OutputKind kind, const render::RenderResult& result, bool deep,
                        const std::vector<render::PngText>& texts, const render::ByteSink& sink,
                        const render::KeepGoing& keepGoing, unsigned pngThreads) {
    // Depth is tested before kind, so `deep` gives a PNG whatever `kind` says. Streamed kinds
    // would end in the BMP branch, so callers must keep them away, as PictureOutputs does by
    // making no picture file for them.
    if (deep) {
        render::WritePng(result.deepImage, texts, sink, keepGoing, pngThreads);
    } else if (kind == OutputKind::Png && result.transparent) {
        render::WriteRgbaPng(result.image, texts, sink, keepGoing, pngThreads);
    } else if (kind == OutputKind::Png) {
        render::WritePng(result.image, texts, sink, keepGoing, pngThreads);
    } else {
        render::WriteBmpInBands(result.image, sink, kBmpBandBytes);
    }
}

void WriteImage(render::PendingFile& file, OutputKind kind, const render::RenderResult& result,
                bool deep, const std::vector<render::PngText>& texts,
                const volatile std::sig_atomic_t* interrupted) {
    // The flag is passed on twice: the wrapped sink refuses the next block, while the PNG writer
    // can also ask between blocks, during compression.
    file.Write([&](render::ByteSink& sink, const render::PatchAt&) {
        WritePictureBlocks(kind, result, deep, texts, Interruptible(sink, interrupted),
                           UntilInterrupted(interrupted));
    });
}

void WriteEvents(render::PendingFile& file, std::span<const render::TrajectoryEvents> events,
                 bool maxima, const volatile std::sig_atomic_t* interrupted) {
    const render::EventKind kind =
        maxima ? render::EventKind::Maxima : render::EventKind::Crossings;
    const bool csv = HasExtension(file.Name(), ".csv");
    file.Write([&](render::ByteSink& sink, const render::PatchAt&) {
        if (csv) {
            render::WriteEventsCsv(events, kind, Interruptible(sink, interrupted));
        } else {
            render::WriteEventsNpy(events, kind, Interruptible(sink, interrupted));
        }
    });
}

void WriteCounts(render::PendingFile& file, const render::DensityCounts& counts,
                 const volatile std::sig_atomic_t* interrupted) {
    file.Write([&](render::ByteSink& sink, const render::PatchAt&) {
        render::WriteNpyCounts(counts, Interruptible(sink, interrupted));
    });
}

}  // namespace run
