// NumPy's .npz: .npy arrays as the members of a zip file, stored without compression, which
// numpy.load opens. Written whole from buffers; read back with every size and CRC-32 checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/byte_sink.h"

namespace render {

// A member as written: its name ("counts.npy") and its bytes in pieces, one after the other
// (a .npy header and its data, without a copy of the data).
struct NpzMember {
    std::string name;
    std::vector<std::span<const std::byte>> pieces;
};

// The CRC-32 of zip and PNG, continued from `crc` (0 to start).
std::uint32_t Crc32(std::span<const std::byte> bytes, std::uint32_t crc = 0) noexcept;

// The bytes of a zip holding the members in order: without ZIP64, so every member and the
// whole file stay under 4 GiB (NpzFits). Throws rtl::EWriteError when the sink refuses a block.
void WriteNpz(std::span<const NpzMember> members, const ByteSink& sink);

// Whether members of these sizes fit a zip without ZIP64.
bool NpzFits(std::span<const std::uint64_t> memberSizes, std::size_t names) noexcept;

// A member read back: its name and its bytes inside the file's.
struct NpzEntry {
    std::string name;
    std::string_view bytes;
};

// The file is not a zip of stored members, or is damaged; the message says what is wrong.
class NpzError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The members of a zip written by WriteNpz, viewing `file`: the central directory, every
// local header, size and CRC-32 checked. Throws NpzError.
std::vector<NpzEntry> ReadNpz(std::string_view file);

}  // namespace render
