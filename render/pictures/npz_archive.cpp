/*
 * Writes and reads zip files of stored members. WriteNpz goes over the pieces twice: first for
 * each member's CRC, size and offset, which the headers need ahead of the data, then to send
 * headers and data, followed by the central directory and the end record. ReadNpz goes the other
 * way, from the end record to the directory and from there to each local header and its data. Both
 * rely on the same fixed record sizes and on Crc32. The pieces must stay unchanged between the two
 * passes, and the entries read back point into the file's bytes.
 */
#include "render/pictures/npz_archive.h"

#include <array>
#include <limits>

#include "rtl/exceptions.h"

namespace render {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
// Version 2.0, stored, no flags; 1980-01-01 00:00 so that the bytes never depend on the time.
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr std::uint64_t kMost32 = std::numeric_limits<std::uint32_t>::max();

// The CRC of one byte in table 0, and in table k of a byte followed by k zero bytes: eight
// bytes are then taken at once ("slicing by 8"), about six times as fast as one by one, which
// a part of a poster (1 GB of counts, written and read back) notices.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            // One step per bit, lowest bit first, with the CRC-32 polynomial in its bit-reversed
            // form.
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    for (std::size_t t = 1; t < tables.size(); ++t) {
        for (std::uint32_t n = 0; n < 256; ++n) {
            const std::uint32_t previous = tables[t - 1][n];
            // Moves the entry of the table before on by one zero byte, so table 0 must be complete
            // and the others filled in rising order.
            tables[t][n] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

std::uint32_t LittleEndian32(const std::byte* p) noexcept {
    return std::to_integer<std::uint32_t>(p[0]) | std::to_integer<std::uint32_t>(p[1]) << 8 |
           std::to_integer<std::uint32_t>(p[2]) << 16 | std::to_integer<std::uint32_t>(p[3]) << 24;
}

void Le(std::string& out, std::uint64_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        out += static_cast<char>((value >> (8 * b)) & 0xFF);
    }
}

// Starts at the highest byte and shifts it up: the bytes 50 4B 03 04 give 0x04034B50. The caller
// makes sure that at + size lies within bytes.
std::uint64_t ReadLe(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int b = size - 1; b >= 0; --b) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
    }
    return value;
}

struct Written {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// The fields a local header and its central entry share, from the version needed on.
std::string CommonFields(const std::string& name, const Written& w) {
    // These fields take 26 bytes: with its 4-byte signature a local header comes to 30, and a
    // central entry, with its signature and 16 bytes of its own, to 46.
    std::string out;
    Le(out, kVersion, 2);
    Le(out, 0, 2);  // flags
    Le(out, 0, 2);  // stored
    Le(out, 0, 2);  // time
    Le(out, kDosDate, 2);
    Le(out, w.crc, 4);
    // Compressed and uncompressed size, equal for a stored member.
    Le(out, w.size, 4);
    Le(out, w.size, 4);
    Le(out, name.size(), 2);
    Le(out, 0, 2);  // extra field
    return out;
}

void Put(const ByteSink& sink, const void* data, std::size_t size) {
    if (size != 0 && !sink(data, size)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

[[noreturn]] void Damaged(const std::string& why) {
    throw NpzError(why);
}

}  // namespace

std::uint32_t Crc32(std::span<const std::byte> bytes, std::uint32_t crc) noexcept {
    const auto& t = kCrcTables;
    // This complement undoes the one at the return, so a result can be passed in again to go on
    // with the next piece, and an empty piece leaves it unchanged.
    crc = ~crc;
    for (; bytes.size() >= 8; bytes = bytes.subspan(8)) {
        // The running CRC overlaps only the first four bytes. The first byte has seven more after
        // it in the block and so uses table 7, the last one table 0.
        const std::uint32_t low = LittleEndian32(bytes.data()) ^ crc;
        const std::uint32_t high = LittleEndian32(bytes.data() + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (const std::byte b : bytes) {
        crc = t[0][(crc ^ std::to_integer<std::uint32_t>(b)) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

bool NpzFits(std::span<const std::uint64_t> memberSizes, std::size_t names) noexcept {
    // Each name is stored twice, in the local header and in the directory. Two members of 100 and
    // 200 bytes with 10 name bytes together take 20 + 2 * 76 + 22 + 300 = 494.
    std::uint64_t total = names * 2 + (kLocalSize + kCentralSize) * memberSizes.size() + kEndSize;
    for (const std::uint64_t size : memberSizes) {
        if (size >= kMost32) {
            return false;
        }
        total += size;
    }
    // Strictly below, because zip reserves the all-ones values of these fields to point to ZIP64
    // records.
    return total < kMost32 && memberSizes.size() < 0xFFFF;
}

void WriteNpz(std::span<const NpzMember> members, const ByteSink& sink) {
    std::vector<std::uint64_t> sizes;
    std::size_t names = 0;
    std::vector<Written> written;
    std::uint64_t offset = 0;
    for (const NpzMember& member : members) {
        Written w{0, 0, offset};
        for (const std::span<const std::byte> piece : member.pieces) {
            w.crc = Crc32(piece, w.crc);
            w.size += piece.size();
        }
        sizes.push_back(w.size);
        names += member.name.size();
        offset += kLocalSize + member.name.size() + w.size;
        written.push_back(w);
    }
    // Tested before the first Put, so a set that does not fit leaves the sink untouched.
    if (!NpzFits(sizes, names)) {
        throw rtl::EWriteError("an .npz file of more than 4 GiB is not written");
    }
    for (std::size_t m = 0; m < members.size(); ++m) {
        std::string local;
        Le(local, kLocalSignature, 4);
        local += CommonFields(members[m].name, written[m]) + members[m].name;
        Put(sink, local.data(), local.size());
        for (const std::span<const std::byte> piece : members[m].pieces) {
            Put(sink, piece.data(), piece.size());
        }
    }
    std::string central;
    for (std::size_t m = 0; m < members.size(); ++m) {
        Le(central, kCentralSignature, 4);
        Le(central, kVersion, 2);  // made by
        central += CommonFields(members[m].name, written[m]);
        Le(central, 0, 2);  // comment
        Le(central, 0, 2);  // disk
        Le(central, 0, 2);  // internal attributes
        Le(central, 0, 4);  // external attributes
        Le(central, written[m].offset, 4);
        central += members[m].name;
    }
    Le(central, kEndSignature, 4);
    Le(central, 0, 2);
    Le(central, 0, 2);
    Le(central, members.size(), 2);
    Le(central, members.size(), 2);
    Le(central, central.size() - 12, 4);  // the directory, without the 12 bytes just written
    // The first pass left offset just past the last member, which is where the directory starts.
    Le(central, offset, 4);
    Le(central, 0, 2);
    Put(sink, central.data(), central.size());
}

std::vector<NpzEntry> ReadNpz(std::string_view file) {
    // The end record is looked for only in the last 22 bytes, so a zip with a trailing comment is
    // refused.
    if (file.size() < kEndSize || ReadLe(file, file.size() - kEndSize, 4) != kEndSignature) {
        Damaged(file.size() >= 4 && ReadLe(file, 0, 4) == kLocalSignature
                    ? "its end is missing (a truncated .npz file)"
                    : "not an .npz file");
    }
    const std::size_t end = file.size() - kEndSize;
    const std::uint64_t count = ReadLe(file, end + 10, 2);
    const std::uint64_t directorySize = ReadLe(file, end + 12, 4);
    const std::uint64_t directory = ReadLe(file, end + 16, 4);
    // The directory must end exactly where the end record starts. The fields have at most 32 bits,
    // so their sums cannot wrap in 64.
    if (directory + directorySize != end || ReadLe(file, end + 8, 2) != count) {
        Damaged("its directory is damaged");
    }
    std::vector<NpzEntry> entries;
    std::size_t at = directory;
    for (std::uint64_t m = 0; m < count; ++m) {
        // The fixed 46 bytes are known to be there before a field is read; the variable part is
        // tested once its lengths are known.
        if (at + kCentralSize > end || ReadLe(file, at, 4) != kCentralSignature) {
            Damaged("its directory is damaged");
        }
        const std::uint64_t method = ReadLe(file, at + 10, 2);
        const auto crc = static_cast<std::uint32_t>(ReadLe(file, at + 16, 4));
        const std::uint64_t size = ReadLe(file, at + 20, 4);
        const std::uint64_t nameSize = ReadLe(file, at + 28, 2);
        const std::uint64_t extra = ReadLe(file, at + 30, 2) + ReadLe(file, at + 32, 2);
        const std::uint64_t local = ReadLe(file, at + 42, 4);
        if (at + kCentralSize + nameSize + extra > end) {
            Damaged("its directory is damaged");
        }
        const std::string name(file.substr(at + kCentralSize, nameSize));
        if (method != 0 || ReadLe(file, at + 24, 4) != size) {
            Damaged("member " + name + " is compressed; only stored members are read");
        }
        // The order matters: the bounds test comes first, so that the reads after it stay inside
        // the file.
        if (local + kLocalSize > directory || ReadLe(file, local, 4) != kLocalSignature ||
            ReadLe(file, local + 26, 2) != nameSize ||
            file.substr(local + kLocalSize, nameSize) != name) {
            Damaged("member " + name + " is damaged");
        }
        // The local header's extra field can differ in length from the directory's, so its own
        // length is read.
        const std::uint64_t data = local + kLocalSize + nameSize + ReadLe(file, local + 28, 2);
        if (data + size > directory) {
            Damaged("member " + name + " is damaged");
        }
        const std::string_view bytes = file.substr(data, size);
        if (Crc32(std::as_bytes(std::span(bytes.data(), bytes.size()))) != crc) {
            Damaged("member " + name + " fails its CRC-32 check");
        }
        entries.push_back({name, bytes});
        at += kCentralSize + nameSize + extra;
    }
    return entries;
}

}  // namespace render
