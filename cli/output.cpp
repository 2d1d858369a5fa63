/*
 * Chooses an output format from the file name and writes pictures and counts in it. Named files go
 * through WriteFileSafely, while standard output gets its bytes directly. Both routes wrap their
 * sink in Interruptible, so that a caught signal stops the writing at the next block. The PNG
 * writers are also given a test of the same flag, which they can ask between blocks.
 */
#include "cli/output.h"

#include <limits>
#include <utility>

#include "render/bmp_writer.h"
#include "render/file_output.h"
#include "render/npy_writer.h"
#include "render/png_writer.h"
#include "rtl/file_descriptor.h"

namespace cli {

namespace {

// Pixel rows go out in blocks of about this size, so that writing a poster-sized BMP needs no
// second copy of the image.
constexpr std::size_t kBmpBandBytes = std::size_t{1} << 20;

// Only the name's tail is folded to lower case, and only for ASCII letters, so the ending must be
// passed in lower case.
bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != ending[i]) {
            return false;
        }
    }
    return true;
}

// Keeps a reference to the sink, which must outlive the result. A null flag pointer means that
// there is nothing to interrupt the writing.
render::ByteSink Interruptible(const render::ByteSink& sink,
                               const volatile std::sig_atomic_t* interrupted) {
    return [&sink, interrupted](const void* data, std::size_t size) {
        return (interrupted == nullptr || *interrupted == 0) && sink(data, size);
    };
}

void WriteBlocks(OutputKind kind, const gfx::Bitmap& image,
                 const std::vector<render::PngText>& texts, const render::ByteSink& sink,
                 const volatile std::sig_atomic_t* interrupted) {
    const render::ByteSink checked = Interruptible(sink, interrupted);
    // Every kind other than Png takes the BMP branch, standard output included.
    if (kind == OutputKind::Png) {
        // Compressing a large picture takes seconds; Ctrl+C is heeded row by row.
        render::WritePng(image, texts, checked,
                         [interrupted] { return interrupted == nullptr || *interrupted == 0; });
    } else {
        render::WriteBmpInBands(image, checked, kBmpBandBytes);
    }
}

}  // namespace

std::optional<OutputKind> OutputKindOf(std::string_view name) {
    if (name == "-") {
        return OutputKind::StandardOutput;
    }
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is kept. For
    // "out.d/.png" the base is ".png", no longer than the extension, and no kind is found.
    const std::string_view base = name.substr(name.rfind('/') + 1);
    // A name that is only the extension (".png") is a hidden file without one.
    constexpr std::pair<std::string_view, OutputKind> kExtensions[] = {{".bmp", OutputKind::Bmp},
                                                                       {".png", OutputKind::Png},
                                                                       {".svg", OutputKind::Svg},
                                                                       {".obj", OutputKind::Obj},
                                                                       {".ply", OutputKind::Ply}};
    for (const auto& [extension, kind] : kExtensions) {
        if (base.size() > extension.size() && EndsWithIgnoringCase(base, extension)) {
            return kind;
        }
    }
    return std::nullopt;
}

bool FitsOutput(OutputKind kind, ImageSize size) {
    if (kind != OutputKind::Bmp && kind != OutputKind::StandardOutput) {
        return true;
    }
    // The cast makes the product 64 bits wide; in 32 bits it could wrap round and let through the
    // very sizes to be refused.
    const std::uint64_t imageBytes = render::BmpRowLength(size.width, render::kBmpBitCount) *
                                     static_cast<std::uint64_t>(size.height);
    // The whole file, headers included, must be countable in 32 bits, the width of the size field
    // in a BMP header. Taking the headers from the limit leaves the room for pixels.
    return imageBytes <= std::numeric_limits<std::uint32_t>::max() - render::kBmpFileHeaderSize -
                             render::kBmpInfoHeaderSize;
}

// Keeps only the descriptor's number and does not close it, so the descriptor must stay open as
// long as the sink is used.
render::ByteSink DescriptorSink(int fd) {
    return [fd](const void* data, std::size_t size) { return rtl::WriteAll(fd, data, size); };
}

void WriteImage(const std::string& name, OutputKind kind, const gfx::Bitmap& image,
                const std::vector<render::PngText>& texts, const render::ByteSink& standardOutput,
                const volatile std::sig_atomic_t* interrupted) {
    // Bytes sent here cannot be taken back, so an interrupted write leaves the reader with a
    // partial picture.
    if (kind == OutputKind::StandardOutput) {
        WriteBlocks(kind, image, texts, standardOutput, interrupted);
        return;
    }
    render::WriteFileSafely(
        name, [&](render::ByteSink& sink) { WriteBlocks(kind, image, texts, sink, interrupted); });
}

// Writes a PNG to standard output too, where WriteImage writes a BMP.
void WriteDeepImage(const std::string& name, const render::DeepImage& image,
                    const std::vector<render::PngText>& texts,
                    const render::ByteSink& standardOutput,
                    const volatile std::sig_atomic_t* interrupted) {
    // One lambda serves both routes, so standard output and a named file get the same bytes and
    // the same interrupt checks.
    const auto write = [&](const render::ByteSink& sink) {
        render::WritePng(image, texts, Interruptible(sink, interrupted),
                         [interrupted] { return interrupted == nullptr || *interrupted == 0; });
    };
    if (name == "-") {
        write(standardOutput);
        return;
    }
    render::WriteFileSafely(name, [&](render::ByteSink& sink) { write(sink); });
}

void WriteCounts(const std::string& name, const render::DensityCounts& counts,
                 const volatile std::sig_atomic_t* interrupted) {
    render::WriteFileSafely(name, [&](render::ByteSink& sink) {
        render::WriteNpyCounts(counts, Interruptible(sink, interrupted));
    });
}

}  // namespace cli
