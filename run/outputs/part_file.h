// A part of a density picture split over machines (--part I/N), as the .npz file that --join
// reads: the part's counts, the picture's recorded settings and what tells the parts of one
// picture apart from any other file.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_output.h"
#include "render/engine/render.h"
#include "render/look/density_counts.h"
#include "render/pictures/png_text.h"

namespace run {

// Everything of a part but its counts.
struct PartInfo {
    std::int32_t index = 1;              // I, from 1
    std::int32_t parts = 1;              // N
    std::int32_t trajectories = 1;       // the whole picture's
    std::string program;                 // the version of quivvel-render that counted it
    std::vector<render::PngText> texts;  // the picture's settings, as its PNG records them
    std::int64_t stepsRun = 0;
    std::int64_t stepsDrawn = 0;
    std::optional<render::RenderFailure> failure;  // of its lowest-numbered failing trajectory
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The bytes of a part's file of a width × height picture, to be weighed before any work.
std::uint64_t PartFileBytes(std::int32_t width, std::int32_t height) noexcept;

// Whether the counts of a picture that size fit a part's file (an .npz stays under 4 GiB).
bool PartFileFits(std::int32_t width, std::int32_t height) noexcept;

// Writes the part as an .npz file into its pending file: counts.npy ('<u4', (height, width)),
// settings.npy (byte strings, (n, 2): key and text), program.npy (a byte string) and part.npy
// ('<i8': I, N, K, steps run, steps drawn, failure kind (0 none, 1 overflow, 2 invalid
// operation), its step and its trajectory).
void WritePartFile(render::PendingFile& file, const PartInfo& info,
                   const render::DensityCounts& counts,
                   const volatile std::sig_atomic_t* interrupted);

// The bytes of a part's .npz, made in memory (the Python module, the tests).
std::string PartFileBytesOf(const PartInfo& info, const render::DensityCounts& counts);

// A part's file read back and checked whole: every member, its CRC-32, its type and shape.
class PartFile {
  public:
    // Reads the regular file of that name. Throws rtl::EFOpenError naming the file when it
    // cannot be read or is not a part's .npz (damaged, cut short, another file).
    explicit PartFile(const std::string& name);
    // Reads the bytes of a file of that name (the tests).
    PartFile(const std::string& name, std::string bytes);

    const PartInfo& Info() const noexcept { return info_; }
    // Adds the counts into `sum`, which has the part's size, wrapping as the counters do.
    void AddCountsTo(render::DensityCounts& sum) const;
    render::DensityCounts Counts() const;

  private:
    void Parse(const std::string& name);

    std::string bytes_;
    std::string_view counts_;
    PartInfo info_;
};

}  // namespace run
