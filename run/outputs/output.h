// Where the image goes: a BMP or PNG file chosen by the name's extension, or BMP on
// standard output for "-"; or, made of the path rather than pixels, an SVG, OBJ or PLY file.
#pragma once

#include <csignal>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/byte_sink.h"
#include "files/file_output.h"
#include "gfx/bitmap.h"
#include "render/engine/render.h"
#include "render/look/deep_image.h"
#include "render/look/density_counts.h"
#include "render/png/png_writer.h"
#include "run/settings/value_text.h"

namespace run {

enum class OutputKind { Bmp, Png, StandardOutput, Svg, Obj, Ply };

// ".bmp", ".png", ".svg", ".obj" or ".ply" in any case after the last "." of the file name,
// or "-"; nothing else.
std::optional<OutputKind> OutputKindOf(std::string_view name);

// A BMP file holds its sizes in 32 bits, which limits its pixel count.
bool FitsOutput(OutputKind kind, ImageSize size);

// True for the kinds written from the steps while the render runs, not from its image.
constexpr bool IsStreamed(OutputKind kind) noexcept {
    return kind == OutputKind::Svg || kind == OutputKind::Obj || kind == OutputKind::Ply;
}

// Writes every byte to a file descriptor, however many writes it takes; false on an error.
render::ByteSink DescriptorSink(int fd);

// The picture of a render as a file of that kind holds it, into a sink: a PNG carrying
// `texts` (of the 16-bit image when `deep`) compressed on `pngThreads` threads, or a BMP (also
// for standard output). A single picture and an animation's frames alike.
void WritePictureBlocks(OutputKind kind, const render::RenderResult& result, bool deep,
                        const std::vector<render::PngText>& texts, const render::ByteSink& sink,
                        const render::KeepGoing& keepGoing,
                        unsigned pngThreads = std::thread::hardware_concurrency());

// The sink, refusing every block once `*interrupted` is set; it refers to `sink`.
render::ByteSink Interruptible(const render::ByteSink& sink,
                               const volatile std::sig_atomic_t* interrupted);

// Writes the picture into its pending file. Once `*interrupted` is set no further block is
// written and the write fails. Failures are EWriteError or EPngError.
void WriteImage(render::PendingFile& file, OutputKind kind, const render::RenderResult& result,
                bool deep, const std::vector<render::PngText>& texts,
                const volatile std::sig_atomic_t* interrupted);

// Writes every trajectory's maxima or crossings (--maxima, --crossings) into the pending file
// of that name: CSV for a .csv name, .npy otherwise.
void WriteEvents(render::PendingFile& file, std::span<const render::TrajectoryEvents> events,
                 bool maxima, const volatile std::sig_atomic_t* interrupted);

// Writes the counts as a .npy file into its pending file.
void WriteCounts(render::PendingFile& file, const render::DensityCounts& counts,
                 const volatile std::sig_atomic_t* interrupted);

}  // namespace run
