/*
 * Turns a part of a density picture into an .npz archive of four arrays and back. Writing goes
 * through WriteMembers, which builds the small arrays in memory and sends the counts from where
 * they lie; a pending file and an in-memory string are just two sinks for it. Reading loads the
 * whole file into bytes_, then Parse checks the arrays before it fills info_ and leaves counts_ as
 * a view of the raw counts. MembersOf and Parse must agree on names, types, shapes and field
 * order, so a change to one needs the same change in the other.
 */
#include "run/outputs/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "render/pictures/npy_reader.h"
#include "render/pictures/npy_writer.h"
#include "render/pictures/npz_archive.h"
#include "rtl/exceptions.h"
#include "rtl/file_descriptor.h"
#include "run/outputs/output.h"

namespace run {

namespace {

// The number of words in part.npy. MembersOf fills them by position and Parse reads them back as
// f[0] to f[7], so the order is part of the file format.
constexpr std::size_t kPartFields = 8;
constexpr std::string_view kCounts = "counts.npy";
constexpr std::string_view kSettings = "settings.npy";
constexpr std::string_view kProgram = "program.npy";
constexpr std::string_view kPart = "part.npy";

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The strings as one array of fixed-width byte strings, padded with NULs as NumPy pads them.
std::string ByteStrings(std::span<const std::string> strings, std::size_t width) {
    std::string data;
    for (const std::string& s : strings) {
        data += s;
        // `width` must be at least the longest string's size, or this unsigned subtraction wraps.
        // With width 4, "ab" is stored as its two letters and two NULs.
        data.append(width - s.size(), '\0');
    }
    return data;
}

std::size_t WidestOf(std::span<const std::string> strings) {
    // Starts at 1 so that empty strings, or none, still give a usable width: StringsOf advances by
    // the width when it reads the cells back.
    std::size_t width = 1;
    for (const std::string& s : strings) {
        width = std::max(width, s.size());
    }
    return width;
}

// The codes are stored in the file and Parse turns them back into kinds, so their numbers must
// stay as they are.
std::int64_t FailureKind(const std::optional<render::RenderFailure>& failure) {
    if (!failure) {
        return 0;
    }
    return failure->kind == render::RenderFailure::Kind::Overflow ? 1 : 2;
}

std::string LittleEndianWords(std::span<const std::int64_t> words) {
    std::string data;
    for (const std::int64_t word : words) {
        for (int b = 0; b < 8; ++b) {
            // The low byte goes first on any machine: 258 becomes 2, 1 and six zeros. The cast to
            // unsigned lets negative words be shifted as plain bits, so -1 becomes eight bytes of
            // 0xFF.
            data += static_cast<char>((static_cast<std::uint64_t>(word) >> (8 * b)) & 0xFF);
        }
    }
    return data;
}

// The members but the counts' data, which the caller adds without a copy.
struct Members {
    std::string countsHeader, settings, program, part;
};

Members MembersOf(const PartInfo& info, std::int32_t width, std::int32_t height) {
    Members m;
    // Height comes first because the rows are the outer dimension; Parse reads shape[0] as the
    // height.
    const std::array<std::uint64_t, 2> countsShape{static_cast<std::uint64_t>(height),
                                                   static_cast<std::uint64_t>(width)};
    m.countsHeader = render::NpyHeader("<u4", countsShape);
    std::vector<std::string> cells;
    // Key and text alternate, which makes each pair one row of the (n, 2) array: row i is cells 2i
    // and 2i + 1.
    for (const render::PngText& text : info.texts) {
        cells.push_back(text.key);
        cells.push_back(text.text);
    }
    const std::size_t cell = WidestOf(cells);
    const std::array<std::uint64_t, 2> settingsShape{info.texts.size(), 2};
    m.settings =
        render::NpyHeader("|S" + std::to_string(cell), settingsShape) + ByteStrings(cells, cell);
    const std::array<std::string, 1> program{info.program};
    // The empty shape makes this a single value with no dimensions, which is why Parse asks for 0
    // dimensions here.
    m.program = render::NpyHeader("|S" + std::to_string(WidestOf(program)), {}) +
                ByteStrings(program, WidestOf(program));
    // Gives the reference below something to refer to when nothing failed; the step and trajectory
    // are then stored as 0.
    const render::RenderFailure none;
    const render::RenderFailure& failure = info.failure ? *info.failure : none;
    const std::array<std::int64_t, kPartFields> fields{info.index,
                                                       info.parts,
                                                       info.trajectories,
                                                       info.stepsRun,
                                                       info.stepsDrawn,
                                                       FailureKind(info.failure),
                                                       info.failure ? failure.step : 0,
                                                       info.failure ? failure.trajectory : 0};
    const std::array<std::uint64_t, 1> partShape{kPartFields};
    m.part = render::NpyHeader("<i8", partShape) + LittleEndianWords(fields);
    return m;
}

void WriteMembers(const PartInfo& info, const render::DensityCounts& counts,
                  const render::ByteSink& sink) {
    const Members m = MembersOf(info, counts.width, counts.height);
    // Declared outside the branch because `data` may point into it until WriteNpz returns. On a
    // little-endian machine it stays empty and the counts go out without a copy.
    std::vector<std::uint32_t> swapped;
    std::span<const std::byte> data = std::as_bytes(std::span(counts.counts));
    if constexpr (std::endian::native == std::endian::big) {
        swapped.reserve(counts.counts.size());
        for (const std::uint32_t c : counts.counts) {
            swapped.push_back(__builtin_bswap32(c));
        }
        data = std::as_bytes(std::span(swapped));
    }
    // These members refer to the strings in `m` and to `data` without owning them, so both must
    // live until the archive is written. The counts' member has two pieces, header and data, which
    // saves joining them.
    const std::array<render::NpzMember, 4> members{
        render::NpzMember{std::string(kCounts), {Bytes(m.countsHeader), data}},
        render::NpzMember{std::string(kSettings), {Bytes(m.settings)}},
        render::NpzMember{std::string(kProgram), {Bytes(m.program)}},
        render::NpzMember{std::string(kPart), {Bytes(m.part)}}};
    render::WriteNpz(members, sink);
}

[[noreturn]] void NotAPart(const std::string& name, const std::string& why) {
    throw rtl::EFOpenError("'" + name + "' is not a part written by quivvel-render --part: " + why);
}

std::string ReadRegularFile(const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, so the check for a
    // regular file below gets to refuse it. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    rtl::FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    // A folder opens for reading without an error, so it has to be told apart by its mode. The
    // order matters too: fstat needs an open descriptor, and `status` is read only once fstat has
    // filled it.
    if (!file.IsOpen() || fstat(file.Get(), &status) != 0 || S_ISDIR(status.st_mode)) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    if (!S_ISREG(status.st_mode)) {
        throw rtl::EFOpenError("'" + name + "' is not a regular file; give a part's .npz file");
    }
    // Room for the whole file at once: a poster's part is read without the copies of growing.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    if (!rtl::ReadAll(file.Get(), bytes) || !file.Close()) {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    return bytes;
}

std::vector<std::string> StringsOf(const render::NpyArray& array) {
    // The width follows the two characters "|S", so "|S12" gives cells of 12 bytes. Parse has
    // checked that prefix before calling this.
    const std::size_t width = std::stoul(array.descr.substr(2));
    std::vector<std::string> strings;
    for (std::size_t at = 0; at < array.data.size(); at += width) {
        std::string_view s = array.data.substr(at, width);
        // Drops the padding but keeps NULs inside the text. For a cell of nothing but NULs the
        // search gives npos, and adding 1 wraps to 0, which yields an empty string.
        strings.emplace_back(s.substr(0, s.find_last_not_of('\0') + 1));
    }
    return strings;
}

std::int64_t WordAt(std::string_view data, std::size_t i) {
    std::uint64_t word = 0;
    // Undoes LittleEndianWords: starting at the highest byte, each step shifts the earlier ones up
    // by eight bits. The caller must make sure that word i lies within `data`.
    for (int b = 7; b >= 0; --b) {
        word = word << 8 | static_cast<unsigned char>(data[8 * i + static_cast<std::size_t>(b)]);
    }
    return static_cast<std::int64_t>(word);
}

}  // namespace

std::uint64_t PartFileBytes(std::int32_t width, std::int32_t height) noexcept {
    // The counts and, generously, the settings and the zip's headers.
    return render::DensityCounterBytes(width, height) + (std::uint64_t{1} << 20);
}

bool PartFileFits(std::int32_t width, std::int32_t height) noexcept {
    // The estimate is passed as one member's size, so its allowance for settings and headers
    // counts towards the limit too.
    const std::array<std::uint64_t, 1> sizes{PartFileBytes(width, height)};
    return render::NpzFits(sizes, 0);
}

void WritePartFile(render::PendingFile& file, const PartInfo& info,
                   const render::DensityCounts& counts,
                   const volatile std::sig_atomic_t* interrupted) {
    file.Write([&](render::ByteSink& sink, const render::PatchAt&) {
        WriteMembers(info, counts, Interruptible(sink, interrupted));
    });
}

std::string PartFileBytesOf(const PartInfo& info, const render::DensityCounts& counts) {
    std::string bytes;
    // Appending to memory cannot refuse a block, so this sink reports success each time and takes
    // no interruption flag.
    WriteMembers(info, counts, [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
        return true;
    });
    return bytes;
}

// The bytes must be in place before Parse runs, because it reads them from bytes_ and keeps a view
// for the counts instead of a copy.
PartFile::PartFile(const std::string& name) : bytes_(ReadRegularFile(name)) {
    Parse(name);
}

PartFile::PartFile(const std::string& name, std::string bytes) : bytes_(std::move(bytes)) {
    Parse(name);
}

void PartFile::Parse(const std::string& name) {
    std::vector<render::NpzEntry> entries;
    try {
        entries = render::ReadNpz(bytes_);
    } catch (const render::NpzError& error) {
        NotAPart(name, error.what());
    }
    // Fetches one array by name, so the order of members in the archive does not matter. The type
    // is matched by its beginning because the width after "|S" differs from file to file. NotAPart
    // does not return, so `found` is valid past the check.
    const auto member = [&](std::string_view wanted, std::string_view descr,
                            std::size_t dimensions) {
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [&](const render::NpzEntry& e) { return e.name == wanted; });
        if (found == entries.end()) {
            NotAPart(name, "it has no " + std::string(wanted));
        }
        render::NpyArray array;
        try {
            array = render::ReadNpy(found->bytes);
        } catch (const render::NpyError& error) {
            NotAPart(name, std::string(wanted) + ": " + error.what());
        }
        if (!array.descr.starts_with(descr) || array.shape.size() != dimensions) {
            NotAPart(name, std::string(wanted) + " is not the array a part holds");
        }
        return array;
    };
    const render::NpyArray counts = member(kCounts, "<u4", 2);
    const render::NpyArray settings = member(kSettings, "|S", 2);
    const render::NpyArray program = member(kProgram, "|S", 0);
    const render::NpyArray part = member(kPart, "<i8", 1);
    // The number of dimensions was checked in `member`, so these shape indexes exist. The sides
    // are bounded here before they are narrowed to 32 bits below.
    if (settings.shape[1] != 2 || part.shape[0] != kPartFields ||
        counts.shape[0] > static_cast<std::uint64_t>(kMaxImageSide) ||
        counts.shape[1] > static_cast<std::uint64_t>(kMaxImageSide)) {
        NotAPart(name, "its arrays are not the shapes a part's are");
    }
    counts_ = counts.data;
    info_.height = static_cast<std::int32_t>(counts.shape[0]);
    info_.width = static_cast<std::int32_t>(counts.shape[1]);
    const std::vector<std::string> cells = StringsOf(settings);
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
        info_.texts.push_back({cells[i], cells[i + 1]});
    }
    info_.program = StringsOf(program).front();
    std::array<std::int64_t, kPartFields> f{};
    for (std::size_t i = 0; i < kPartFields; ++i) {
        f[i] = WordAt(part.data, i);
    }
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    // The chain 1 <= index <= parts <= trajectories <= kMost means that all three fit the 32-bit
    // casts below. Part 3 of 8 with 100 trajectories passes; part 9 of 8 is refused, and so are 8
    // parts of 5 trajectories.
    if (f[1] < 1 || f[0] < 1 || f[0] > f[1] || f[2] < f[1] || f[2] > kMost || f[5] < 0 ||
        f[5] > 2 || f[6] < 0 || f[6] > kMost || f[7] < 0 || f[7] > kMost) {
        NotAPart(name, "its part numbers are out of range");
    }
    info_.index = static_cast<std::int32_t>(f[0]);
    info_.parts = static_cast<std::int32_t>(f[1]);
    info_.trajectories = static_cast<std::int32_t>(f[2]);
    info_.stepsRun = f[3];
    info_.stepsDrawn = f[4];
    // The file holds only the failure's code, so its message is put together again from the
    // runtime's own texts.
    if (f[5] != 0) {
        const bool overflow = f[5] == 1;
        info_.failure =
            render::RenderFailure{overflow ? render::RenderFailure::Kind::Overflow
                                           : render::RenderFailure::Kind::InvalidOp,
                                  std::string(overflow ? rtl::kFloatingPointOverflow
                                                       : rtl::kInvalidFloatingPointOperation),
                                  static_cast<std::int32_t>(f[6]), static_cast<std::int32_t>(f[7])};
    }
}

void PartFile::AddCountsTo(render::DensityCounts& sum) const {
    // The loop's length comes from `sum`, not from the part, so a larger `sum` would read past the
    // end of counts_.
    const std::size_t n = sum.counts.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = 0;
        // Copied byte by byte because the counts sit at whatever offset the archive gave them,
        // which need not be aligned for a 32-bit read.
        std::memcpy(&c, counts_.data() + 4 * i, 4);
        if constexpr (std::endian::native == std::endian::big) {
            c = __builtin_bswap32(c);
        }
        sum.counts[i] += c;
    }
}

render::DensityCounts PartFile::Counts() const {
    render::DensityCounts counts(info_.width, info_.height);
    AddCountsTo(counts);
    return counts;
}

}  // namespace run
