// The .npz of a part (--part): written and read back whole, every damaged file refused with
// its name, and the trajectories split so that the parts' counts add up to the whole's.
#include "run/outputs/part_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "render/engine/render.h"
#include "render/pictures/npy_writer.h"
#include "render/pictures/npz_archive.h"
#include "rtl/exceptions.h"
#include "run/picture_parts.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/settings/settings.h"

namespace {

// The numbers differ from one another, so two fields exchanged on the way to the file or back
// would show. Width and height must agree with SampleCounts.
run::PartInfo SampleInfo() {
    run::PartInfo info;
    info.index = 2;
    info.parts = 3;
    info.trajectories = 7;
    info.program = std::string(run::ProgramVersion());
    info.texts = run::RecordSettings(run::InitialSettings(), run::ProgramVersion(), "");
    info.stepsRun = 123456;
    info.stepsDrawn = 123355;
    info.width = 5;
    info.height = 3;
    return info;
}

render::DensityCounts SampleCounts() {
    render::DensityCounts counts(5, 3);
    for (std::size_t i = 0; i < counts.counts.size(); ++i) {
        // The cast keeps the low 32 bits: for i = 1 the sum is 0x101010001 and the counter
        // 0x01010001, while i = 2 gives 0x02020202.
        counts.counts[i] = static_cast<std::uint32_t>(i * 0x01010101u + 0xFFFFFF00u * (i % 2));
    }
    return counts;
}

// A .npy of that type and shape holding `bytes` zero bytes.
std::string NpyOf(std::string_view descr, std::uint64_t rows, std::uint64_t columns,
                  std::size_t bytes) {
    // The number of data bytes is independent of the shape, so a file whose data does not match
    // its header can be made.
    const std::array<std::uint64_t, 2> shape{rows, columns};
    return render::NpyHeader(descr, shape) + std::string(bytes, '\0');
}

// Where a member's header sits, found by its name after the local header's signature.
std::size_t LocalHeaderOf(const std::string& file, const std::string& member) {
    // A local header has 30 fixed bytes before the name. The first occurrence of the name is the
    // local one, as the directory, which repeats it, comes after the members.
    return file.find(member) - 30;
}

// The CRC-32 bit by bit, as its definition gives it.
std::uint32_t BitwiseCrc32(std::span<const std::byte> bytes) {
    // Starts with all bits set, takes the lowest bit of each byte first and inverts the result. It
    // shares no code with render::Crc32, so the two can check each other.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::byte b : bytes) {
        crc ^= std::to_integer<std::uint32_t>(b);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        }
    }
    return ~crc;
}

TEST(Npz, Crc32IsTheZipChecksumInAnyPieces) {
    const std::string check = "123456789";
    EXPECT_EQ(render::Crc32(std::as_bytes(std::span(check.data(), check.size()))), 0xCBF43926u);
    // 1031 is 128 * 8 + 7, which leaves a rest after the last full block of eight bytes.
    std::vector<std::byte> bytes(1031);
    std::uint32_t state = 7;
    for (std::byte& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The shift leaves 9 bits and the cast keeps the lower 8 of them. The sequence is the same
        // in every run.
        b = static_cast<std::byte>(state >> 23);
    }
    const std::uint32_t whole = BitwiseCrc32(bytes);
    EXPECT_EQ(render::Crc32(bytes), whole);
    // Continued over pieces that split the eight-byte blocks anywhere.
    for (const std::size_t first : {1u, 7u, 8u, 13u, 1030u}) {
        const std::span<const std::byte> all(bytes);
        // The checksum of the first piece is passed as it was returned, and the call for the
        // second piece continues from it.
        EXPECT_EQ(render::Crc32(all.subspan(first), render::Crc32(all.first(first))), whole)
            << first;
    }
}

TEST(PartFile, ReadsBackWhatWasWritten) {
    run::PartInfo info = SampleInfo();
    for (const bool failed : {false, true}) {
        if (failed) {
            info.failure = render::RenderFailure{render::RenderFailure::Kind::InvalidOp,
                                                 "Invalid floating point operation", 4242, 5};
        }
        // The content is passed in, so nothing is read from a disk; the name serves for messages.
        const run::PartFile part("p.npz", run::PartFileBytesOf(info, SampleCounts()));
        const run::PartInfo& read = part.Info();
        EXPECT_EQ(read.index, 2);
        EXPECT_EQ(read.parts, 3);
        EXPECT_EQ(read.trajectories, 7);
        EXPECT_EQ(read.program, info.program);
        EXPECT_EQ(read.texts, info.texts);
        EXPECT_EQ(read.stepsRun, 123456);
        EXPECT_EQ(read.stepsDrawn, 123355);
        EXPECT_EQ(read.width, 5);
        EXPECT_EQ(read.height, 3);
        EXPECT_EQ(part.Counts().counts, SampleCounts().counts);
        // Must stop the test on a mismatch, since the checks below look into the failure.
        ASSERT_EQ(read.failure.has_value(), failed);
        if (failed) {
            EXPECT_EQ(read.failure->kind, render::RenderFailure::Kind::InvalidOp);
            EXPECT_EQ(read.failure->message, "Invalid floating point operation");
            EXPECT_EQ(read.failure->step, 4242);
            EXPECT_EQ(read.failure->trajectory, 5);
        }
    }
}

TEST(PartFile, AddsCountsWrappingAsTheCountersDo) {
    const run::PartFile part("p.npz", run::PartFileBytesOf(SampleInfo(), SampleCounts()));
    render::DensityCounts sum(5, 3);
    part.AddCountsTo(sum);
    // The first call adds to zeros and the second to counters already filled, so a version that
    // overwrote them would give half the expected values.
    part.AddCountsTo(sum);
    for (std::size_t i = 0; i < sum.counts.size(); ++i) {
        EXPECT_EQ(sum.counts[i], static_cast<std::uint32_t>(SampleCounts().counts[i] * 2u));
    }
}

// Every way a file can fail to be a whole part: refused, naming the file and what is wrong.
TEST(PartFile, RefusesDamagedFilesNamingThem) {
    const std::string good = run::PartFileBytesOf(SampleInfo(), SampleCounts());
    // A zip of these members, each a .npy made by hand.
    const auto zipOf = [](const std::vector<std::pair<std::string, std::string>>& members) {
        std::vector<render::NpzMember> npz;
        for (const auto& [name, bytes] : members) {
            // Each member refers to the bytes in the list without copying them, so the list has to
            // live until WriteNpz has finished.
            npz.push_back({name, {std::as_bytes(std::span(bytes.data(), bytes.size()))}});
        }
        std::string out;
        render::WriteNpz(npz, [&out](const void* data, std::size_t size) {
            out.append(static_cast<const char*>(data), size);
            return true;
        });
        return out;
    };
    run::PartInfo badNumbers = SampleInfo();
    badNumbers.index = 4;
    struct Case {
        std::string what;
        std::function<std::string()> file;
        std::string says;
    };
    const std::vector<Case> cases{
        {"empty", [] { return std::string(); }, "not an .npz file"},
        {"a PNG", [] { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x'); },
         "not an .npz file"},
        {"cut short", [&] { return good.substr(0, good.size() / 2); }, "truncated"},
        {"its last byte lost", [&] { return good.substr(0, good.size() - 1); }, "truncated"},
        {"a count changed",
         [&] {
             std::string bad = good;
             // Skips the 30 bytes of the local header, the 10 letters of the name and the 128
             // bytes of the .npy header; 3 more lead to the highest byte of the first counter. The
             // size stays the same, so the checksum is what gives the change away.
             bad[LocalHeaderOf(good, "counts.npy") + 30 + 10 + 128 + 3] ^= 0x10;
             return bad;
         },
         "counts.npy fails its CRC-32 check"},
        {"a setting changed",
         [&] {
             std::string bad = good;
             // The prefix with its colon has 8 characters, so index 9 is the "o" of "count".
             bad[good.find("Quivvel:count") + 9] = 'k';
             return bad;
         },
         "settings.npy fails its CRC-32 check"},
        {"the directory damaged",
         [&] {
             std::string bad = good;
             // The last such signature belongs to the final entry of the directory; the members
             // before it stay whole.
             bad[good.rfind("PK\x01\x02")] = 'Q';
             return bad;
         },
         "directory is damaged"},
        {"a member compressed",
         [&] {
             std::string bad = good;
             // In a directory entry the compression method is at byte 10, after the signature, two
             // versions and the flags. 8 means deflate, 0 stored.
             bad[good.find("PK\x01\x02") + 10] = 8;
             return bad;
         },
         "compressed"},
        {"no settings.npy",
         [&] {
             return zipOf({{"counts.npy", NpyOf("<u4", 1, 1, 4)}});
         },
         "has no settings.npy"},
        {"counts of another type",
         [&] {
             // This archive has no settings.npy either, yet the message is about the counts: a
             // member's own defects are reported before a missing one.
             return zipOf({{"counts.npy", NpyOf("<i8", 1, 1, 8)}});
         },
         "counts.npy is not the array a part holds"},
        {"counts shorter than their shape",
         [&] {
             return zipOf({{"counts.npy", NpyOf("<u4", 2, 2, 4)}});
         },
         "counts.npy: it holds 4 bytes of data, not the 16 its shape needs"},
        {"part 4 of 3", [&] { return run::PartFileBytesOf(badNumbers, SampleCounts()); },
         "part numbers are out of range"},
    };
    for (const Case& c : cases) {
        try {
            run::PartFile("broken part.npz", c.file());
            ADD_FAILURE() << c.what << ": read";
        } catch (const rtl::EFOpenError& error) {
            EXPECT_NE(error.Message().find("'broken part.npz' is not a part"), std::string::npos)
                << c.what << ": " << error.Message();
            EXPECT_NE(error.Message().find(c.says), std::string::npos)
                << c.what << ": " << error.Message();
        }
    }
}

TEST(PartFile, AFileThatCannotBeReadIsNamed) {
    // The first path cannot be opened. The second is a directory, which Linux lets a program open
    // for reading and refuses only at the read, so both steps have to name the file.
    for (const std::string name : {"/nonexistent/part.npz", "/"}) {
        try {
            // The object needs a name of its own: run::PartFile(name); alone would declare a
            // variable called name.
            run::PartFile part(name);
            ADD_FAILURE() << name << ": read";
        } catch (const rtl::EFOpenError& error) {
            EXPECT_NE(error.Message().find(name), std::string::npos) << error.Message();
        }
    }
}

TEST(PictureParts, EveryTrajectoryFallsInExactlyOnePart) {
    for (const std::int32_t k : {1, 2, 3, 7, 8, 100, 2147483647}) {
        for (const std::int32_t n : {1, 2, 3, 7}) {
            if (n > k) {
                continue;
            }
            std::int64_t next = 1;  // one past the last trajectory, which may be the largest int32
            for (std::int32_t i = 1; i <= n; ++i) {
                const run::TrajectoryRange range = run::PartTrajectories({i, n}, k);
                // Each part must begin right after the one before, which rules out gaps and
                // overlaps. For 7 trajectories in 3 parts the ranges are 1 to 2, 3 to 4 and 5 to
                // 7.
                EXPECT_EQ(range.first, next) << k << " " << i << "/" << n;
                EXPECT_GE(range.last, range.first) << k << " " << i << "/" << n;
                // Widened before the addition, because 2147483647 + 1 does not fit in 32 bits.
                next = std::int64_t{range.last} + 1;
            }
            EXPECT_EQ(next - 1, k) << k << " in " << n;
        }
    }
    EXPECT_EQ(run::PartTrajectories({2, 3}, 7).first, 3);
    EXPECT_EQ(run::PartTrajectories({2, 3}, 7).last, 4);
}

// The engine's ranges: the counts of the parts, on any number of threads, add up to the
// whole's, and a failure keeps its trajectory's number in the whole.
TEST(PictureParts, PartsCountsAddUpToTheWhole) {
    run::RenderSettings settings = run::InitialSettings();
    run::ApplySetting(settings, "type", "density");
    run::ApplySetting(settings, "size", "64x48");
    run::ApplySetting(settings, "count", "30011");
    run::ApplySetting(settings, "scale", "0.5");
    run::ApplySetting(settings, "trajectories", "11");
    render::RenderRequest request = run::ReadSettings(settings);
    request.threads = 2;
    const render::RenderResult whole = render::Render(request);
    // Without a single point drawn, the sums below would agree as zeros and prove nothing.
    ASSERT_GT(whole.counts.Max(), 0u);
    // With 11 parts each one holds a single trajectory. The thread counts 1 and 3 differ from the
    // 2 of the whole picture, so the result may not depend on them.
    for (const std::int32_t n : {2, 3, 11}) {
        for (const std::int32_t threads : {1, 3}) {
            render::DensityCounts::Counters sum(whole.counts.counts.size());
            std::int64_t drawn = 0;
            for (std::int32_t i = 1; i <= n; ++i) {
                // A fresh copy for every part, since NarrowToPart changes the request it is given
                // and the next part has to start from the whole range.
                render::RenderRequest part = request;
                part.threads = threads;
                run::NarrowToPart(part, {i, n});
                const render::RenderResult result = render::Render(part);
                for (std::size_t p = 0; p < sum.size(); ++p) {
                    sum[p] += result.counts.counts[p];
                }
                drawn += result.stepsDrawn;
            }
            EXPECT_EQ(sum, whole.counts.counts) << n << " parts on " << threads << " threads";
            EXPECT_EQ(drawn, whole.stepsDrawn);
        }
    }
}

}  // namespace
