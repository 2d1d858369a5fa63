/*
 * Lays out a .npy file from front to back: NpyHeader builds the preamble and the padded dictionary
 * as one string, and WriteNpyCounts sends it, then the counters in blocks, through the sink. Put
 * turns a refused block into an exception, so writing stops at the first failure. Little-endian
 * hosts hand over the counters straight from memory; others convert each block in a buffer first,
 * which gives the same bytes.
 */
#include "render/pictures/npy_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <stdexcept>
#include <vector>

#include "rtl/exceptions.h"

namespace render {

namespace {

constexpr std::string_view kMagic{"\x93NUMPY\x01\x00", 8};
// The magic and version, then the header's length as a little-endian 16-bit number.
constexpr std::size_t kPreambleSize = kMagic.size() + 2;
constexpr std::size_t kAlignment = 64;

// Large enough that the sink's per-call cost vanishes, small enough that a big-endian host's
// converted copy stays small.
constexpr std::size_t kBlockCounts = (1u << 20) / sizeof(std::uint32_t);

// Python's notation of a tuple: "()", "(5,)", "(480, 640)".
std::string ShapeTuple(std::span<const std::uint64_t> shape) {
    std::string tuple = "(";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) {
            tuple += ", ";
        }
        tuple += std::to_string(shape[i]);
    }
    // Python reads "(5)" as a plain number; the comma is what makes it a tuple of one.
    if (shape.size() == 1) {
        tuple += ',';
    }
    tuple += ')';
    return tuple;
}

void Put(const ByteSink& sink, const void* data, std::size_t size) {
    if (size != 0 && !sink(data, size)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

}  // namespace

std::string NpyHeader(std::string_view descr, std::span<const std::uint64_t> shape,
                      std::size_t paddedLength) {
    std::string dictionary = "{'descr': '" + std::string(descr) +
                             "', 'fortran_order': False, 'shape': " + ShapeTuple(shape) + ", }";
    // The newline that ends the header counts towards the alignment.
    const std::size_t unpadded = kPreambleSize + dictionary.size() + 1;
    std::size_t total = std::max(unpadded, paddedLength);
    // Rounds up to a multiple of 64. For '<u4' and (480, 640) the dictionary has 63 bytes, so
    // unpadded is 10 + 63 + 1 = 74, total 128, the stored length 118 and the padding 54 spaces.
    total = (total + kAlignment - 1) / kAlignment * kAlignment;
    const std::size_t headerLength = total - kPreambleSize;
    // The stored length leaves out the 10 preamble bytes, so the largest total that passes is
    // 65536.
    if (headerLength > std::numeric_limits<std::uint16_t>::max()) {
        throw std::length_error("An .npy 1.0 header holds at most 65535 bytes");
    }
    std::string out;
    out.reserve(total);
    out += kMagic;
    out += static_cast<char>(headerLength & 0xFF);
    out += static_cast<char>(headerLength >> 8);
    out += dictionary;
    out.append(total - unpadded, ' ');
    out += '\n';
    return out;
}

void WriteNpyCounts(const DensityCounts& counts, const ByteSink& sink) {
    // A negative size counts as 0, which gives a header with no data after it.
    const auto height = static_cast<std::uint64_t>(std::max(counts.height, 0));
    const auto width = static_cast<std::uint64_t>(std::max(counts.width, 0));
    const std::array<std::uint64_t, 2> shape{height, width};
    const std::string header = NpyHeader("<u4", shape);
    Put(sink, header.data(), header.size());

    const std::size_t total = static_cast<std::size_t>(height * width);
    // Tested before the loops, which read total counters without looking at the size again.
    if (counts.counts.size() < total) {
        throw std::invalid_argument("DensityCounts holds fewer counters than its size");
    }
    const std::uint32_t* const data = counts.counts.data();
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t at = 0; at < total; at += kBlockCounts) {
            // The last block may be short: 480 * 640 = 307200 counters go out as 262144 and then
            // 45056.
            const std::size_t n = std::min(kBlockCounts, total - at);
            Put(sink, data + at, n * sizeof(std::uint32_t));
        }
    } else {
        std::vector<std::uint8_t> block(kBlockCounts * sizeof(std::uint32_t));
        for (std::size_t at = 0; at < total; at += kBlockCounts) {
            const std::size_t n = std::min(kBlockCounts, total - at);
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t v = data[at + i];
                for (std::size_t b = 0; b < 4; ++b) {
                    // Lowest byte first, whatever the host's own order: 0x01020304 becomes 04 03
                    // 02 01.
                    block[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
                }
            }
            Put(sink, block.data(), n * sizeof(std::uint32_t));
        }
    }
}

}  // namespace render
