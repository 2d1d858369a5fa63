// NumPy's .npy format, version 1.0: the raw counters of a density render for analysis outside
// the program, loaded with numpy.load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "files/byte_sink.h"
#include "render/look/density_counts.h"

namespace render {

// Everything before the data of an array: the magic, the version, the header's length and the
// header, a dictionary such as "{'descr': '<u4', 'fortran_order': False, 'shape': (480, 640), }"
// padded with spaces and ended by a newline so that the data starts on a multiple of 64 bytes.
// A paddedLength pads to at least that many bytes (still a multiple of 64), so that a writer
// that knows the final shape only at the end can rewrite the header in place. Throws
// std::length_error past the 65535 header bytes version 1.0 can hold.
std::string NpyHeader(std::string_view descr, std::span<const std::uint64_t> shape,
                      std::size_t paddedLength = 0);

// The counts as a C-order (height, width) array of little-endian 32-bit unsigned integers
// ('<u4'). Throws rtl::EWriteError when the sink refuses a block.
void WriteNpyCounts(const DensityCounts& counts, const ByteSink& sink);

}  // namespace render
