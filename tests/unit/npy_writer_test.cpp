/*
 * Checks the header and the data blocks of a .npy file byte by byte. The header tests call
 * NpyHeader directly and pass its text to ExpectWellFormed, which takes it apart again with the
 * help of LengthField. The counter tests let WriteNpyCounts send an image to a RecordingSink and
 * look at the recorded calls, joined into one text or one at a time. No file is made: the sink can
 * refuse a call, as a failing write would.
 */
#include "render/pictures/npy_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace {

using render::NpyHeader;

// The length 8 is given because the last character is a zero byte: built from the pointer alone,
// the view would stop before it and hold 7 characters.
constexpr std::string_view kMagicAndVersion{"\x93NUMPY\x01\x00", 8};

// The header's own length field, little-endian at bytes 8 and 9.
std::size_t LengthField(const std::string& header) {
    // The bytes go through unsigned char since a plain char may be signed, and 0xF6 would then
    // widen to a negative number. A header of 65536 bytes stores 65526 as F6 FF, read here as 0xF6
    // | 0xFF00.
    return static_cast<unsigned char>(header[8]) |
           (static_cast<std::size_t>(static_cast<unsigned char>(header[9])) << 8);
}

// The rules of the format: magic and version, a length field that covers the rest, the data
// on a multiple of 64, the dictionary followed by spaces only and a final newline.
void ExpectWellFormed(const std::string& header, std::string_view dictionary) {
    // A failure here ends the helper, because the substr and back() calls below need at least one
    // character after the dictionary.
    ASSERT_GE(header.size(), 10u + dictionary.size() + 1);
    EXPECT_EQ(header.substr(0, 8), kMagicAndVersion);
    EXPECT_EQ(LengthField(header), header.size() - 10);
    EXPECT_EQ(header.size() % 64, 0u);
    EXPECT_EQ(header.substr(10, dictionary.size()), dictionary);
    const std::string padding = header.substr(10 + dictionary.size());
    EXPECT_EQ(padding.back(), '\n');
    EXPECT_EQ(padding.find_first_not_of(' '), padding.size() - 1) << "padding '" << padding << "'";
}

TEST(NpyHeader, FollowsTheFormatForEveryShape) {
    struct Case {
        std::vector<std::uint64_t> shape;
        std::string_view dictionary;
    };
    const Case cases[] = {
        {{}, "{'descr': '<u4', 'fortran_order': False, 'shape': (), }"},
        {{5}, "{'descr': '<u4', 'fortran_order': False, 'shape': (5,), }"},
        {{480, 640}, "{'descr': '<u4', 'fortran_order': False, 'shape': (480, 640), }"},
        {{0, 640}, "{'descr': '<u4', 'fortran_order': False, 'shape': (0, 640), }"},
        {{2, 3, 4}, "{'descr': '<u4', 'fortran_order': False, 'shape': (2, 3, 4), }"},
        {{18'446'744'073'709'551'615u, 1},
         "{'descr': '<u4', 'fortran_order': False, 'shape': (18446744073709551615, 1), }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dictionary));
        const std::string header = NpyHeader("<u4", c.shape);
        // The empty shape has a dictionary of 55 characters, so 10 + 55 + 1 = 66 bytes are needed
        // and the header takes 128; one block less, 64, would be too short.
        ExpectWellFormed(header, c.dictionary);
        // No more padding than the alignment needs.
        EXPECT_LT(header.size() - 64, 10 + c.dictionary.size() + 1);
    }
}

// A dictionary that ends exactly on 64 bytes takes no extra block, one a byte longer does.
TEST(NpyHeader, PadsToTheNextMultipleOfSixtyFour) {
    const std::array<std::uint64_t, 1> shape{7};
    const std::string base = "{'descr': '', 'fortran_order': False, 'shape': (7,), }";
    // 10 bytes before the dictionary and a newline after it.
    const std::size_t fill = 128 - 10 - 1 - base.size();
    // The base has 54 characters, so fill is 128 - 10 - 1 - 54 = 63. With 63 letters the header
    // needs exactly 128 bytes; with 64 it needs 129 and goes on to 192.
    const std::string fits(fill, 'x');
    const std::string over(fill + 1, 'x');
    EXPECT_EQ(NpyHeader(fits, shape).size(), 128u);
    EXPECT_EQ(NpyHeader(over, shape).size(), 192u);
    ExpectWellFormed(NpyHeader(fits, shape),
                     "{'descr': '" + fits + "', 'fortran_order': False, 'shape': (7,), }");
}

TEST(NpyHeader, PaddedLengthLeavesRoomForALargerShape) {
    const std::array<std::uint64_t, 2> empty{0, 640};
    const std::array<std::uint64_t, 2> full{4'000'000'000u, 640};
    // The third argument is a least size for the whole header. Row counts of 1 and of 10 digits
    // both give 256 bytes, so one header could replace the other without moving the data.
    const std::string small = NpyHeader("<u4", empty, 256);
    const std::string large = NpyHeader("<u4", full, 256);
    EXPECT_EQ(small.size(), 256u);
    EXPECT_EQ(large.size(), 256u);
    ExpectWellFormed(small, "{'descr': '<u4', 'fortran_order': False, 'shape': (0, 640), }");
    ExpectWellFormed(large,
                     "{'descr': '<u4', 'fortran_order': False, 'shape': (4000000000, 640), }");
    // Rounded up to the alignment; never shorter than the header needs.
    EXPECT_EQ(NpyHeader("<u4", empty, 129).size(), 192u);
    EXPECT_EQ(NpyHeader("<u4", empty, 1).size(), NpyHeader("<u4", empty).size());
}

TEST(NpyHeader, RefusesWhatVersionOneCannotHold) {
    const std::array<std::uint64_t, 1> shape{1};
    EXPECT_THROW(NpyHeader(std::string(70'000, 'x'), shape), std::length_error);
    // 65536 bytes in all is the last multiple of 64 whose header length, 65526, fits in 16 bits.
    EXPECT_EQ(NpyHeader("<u4", shape, 65'536).size(), 65'536u);
    // 65537 rounds up to 65600, and the 65590 bytes after the length field exceed 65535, the most
    // that 16 bits hold.
    EXPECT_THROW(NpyHeader("<u4", shape, 65'537), std::length_error);
}

// Collects what a writer hands over, call by call.
struct RecordingSink {
    std::vector<std::string> calls;
    int refuseCall = -1;  // the index of the call that fails, or -1

    render::ByteSink Sink() {
        return [this](const void* data, std::size_t size) {
            // Accepted blocks alone are kept, so their number is also the index of the current
            // call. After a refusal it stays at refuseCall, and any later call is refused too.
            if (static_cast<int>(calls.size()) == refuseCall) {
                return false;
            }
            // Copies the bytes, since the writer may reuse its block after the call returns.
            calls.emplace_back(static_cast<const char*>(data), size);
            return true;
        };
    }
    std::string All() const {
        std::string all;
        for (const std::string& call : calls) {
            all += call;
        }
        return all;
    }
};

// Counters differ from one another up to a width of 1000; at width 1024 the one at x = 1000, y = 0
// equals the one at x = 0, y = 1.
render::DensityCounts Pattern(std::int32_t width, std::int32_t height) {
    render::DensityCounts counts(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            counts.At(x, y) = static_cast<std::uint32_t>(y * 1000 + x);
        }
    }
    return counts;
}

TEST(WriteNpyCounts, HeaderThenLittleEndianRowsTopFirst) {
    render::DensityCounts counts = Pattern(3, 2);
    counts.At(2, 1) = 0x89ABCDEFu;
    RecordingSink recorder;
    render::WriteNpyCounts(counts, recorder.Sink());
    const std::array<std::uint64_t, 2> shape{2, 3};
    const std::string header = NpyHeader("<u4", shape);
    const std::string all = recorder.All();
    ASSERT_EQ(all.size(), header.size() + 6 * 4);
    EXPECT_EQ(all.substr(0, header.size()), header);
    const std::string data = all.substr(header.size());
    // The pairs are row and column, and 1000 is 0x3E8, hence E8 03. The explicit length 24 keeps
    // the zero bytes, at which the text would otherwise end.
    const std::string expected(
        "\x00\x00\x00\x00"   // (0, 0) = 0
        "\x01\x00\x00\x00"   // (0, 1) = 1
        "\x02\x00\x00\x00"   // (0, 2) = 2
        "\xE8\x03\x00\x00"   // (1, 0) = 1000
        "\xE9\x03\x00\x00"   // (1, 1) = 1001
        "\xEF\xCD\xAB\x89",  // (1, 2)
        24);
    EXPECT_EQ(data, expected);
}

TEST(WriteNpyCounts, LargeCountsGoInBlocksOfAboutOneMebibyte) {
    const render::DensityCounts counts = Pattern(1024, 700);  // 2.8 MiB of data
    RecordingSink recorder;
    render::WriteNpyCounts(counts, recorder.Sink());
    // The data takes 1024 * 700 * 4 = 2867200 bytes, more than twice 1048576, so blocks of at most
    // that size number three or more.
    ASSERT_GE(recorder.calls.size(), 4u) << "the header and at least three blocks";
    for (std::size_t i = 1; i < recorder.calls.size(); ++i) {
        EXPECT_LE(recorder.calls[i].size(), std::size_t{1} << 20) << "call " << i;
    }
    const std::string all = recorder.All();
    const std::size_t headerSize = recorder.calls[0].size();
    ASSERT_EQ(all.size(), headerSize + counts.counts.size() * 4);
    // Spot the last row, which comes from the last block.
    std::uint32_t last = 0;
    std::memcpy(&last, all.data() + all.size() - 4, 4);
    EXPECT_EQ(last, 699u * 1000 + 1023);
}

TEST(WriteNpyCounts, NoRowsIsAHeaderOnly) {
    RecordingSink recorder;
    render::WriteNpyCounts(render::DensityCounts(640, 0), recorder.Sink());
    const std::array<std::uint64_t, 2> shape{0, 640};
    EXPECT_EQ(recorder.All(), NpyHeader("<u4", shape));
}

TEST(WriteNpyCounts, ARefusedBlockIsAWriteError) {
    const render::DensityCounts counts = Pattern(1024, 700);
    // Call 0 is the header, calls 1 and 2 are the first two blocks of data.
    for (const int refused : {0, 1, 2}) {
        SCOPED_TRACE(refused);
        RecordingSink recorder;
        recorder.refuseCall = refused;
        try {
            render::WriteNpyCounts(counts, recorder.Sink());
            ADD_FAILURE() << "no error";
        } catch (const rtl::EWriteError& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
        }
        EXPECT_EQ(recorder.calls.size(), static_cast<std::size_t>(refused))
            << "nothing is written after the refusal";
    }
}

}  // namespace
