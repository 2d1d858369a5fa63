// The JPEG decoder against libjpeg's own accurate-integer decode, on pictures made by our
// encoder and on the committed splash picture; damaged data must fail with EJPEG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "jpeg/jpeg_decode.h"
#include "jpeg/jpeg_encode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Quarters of distinct colours on an odd, lopsided size, so that flips, channel swaps and
// a wrong stride all show.
jpeg::RgbImage Quarters(std::int32_t width, std::int32_t height) {
    static const std::uint8_t kColours[4][3] = {
        {230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {250, 250, 250}};
    jpeg::RgbImage image{width, height, {}};
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // For odd sizes the halving rounds down, so the right and lower quarters are the
            // larger ones: at 37 x 23 the left part is columns 0 to 17 and the upper part rows 0
            // to 10.
            const int quarter = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
            image.pixels.insert(image.pixels.end(), kColours[quarter], kColours[quarter] + 3);
        }
    }
    return image;
}

// libjpeg's slow-integer decode, written without our code: the reference for ours.
jpeg::RgbImage ReferenceDecode(const Bytes& data) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // The standard handlers end the process on a fatal error, so this function is only for data
    // that is expected to decode. The decompressor keeps a pointer to err, which must live as long
    // as cinfo.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header fills in the default decoding parameters, so these two settings must follow
    // it, and they must precede jpeg_start_decompress, which fixes the output size from them.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    jpeg::RgbImage image{static_cast<std::int32_t>(cinfo.output_width),
                         static_cast<std::int32_t>(cinfo.output_height),
                         {}};
    image.pixels.resize(image.Stride() * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline itself. The row pointer is worked out anew on
    // each pass, so each line lands at its own stride offset.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.pixels.data() + cinfo.output_scanline * image.Stride();
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

struct Difference {
    int worst = 0;
    double mean = 0;
};

// The float and the integer inverse DCT round differently, by a few levels at most.
Difference Compare(const jpeg::RgbImage& a, const jpeg::RgbImage& b) {
    Difference d;
    double sum = 0;
    // The loop is bounded by a alone, so b must hold at least as many bytes; ExpectCloseTo
    // compares the sizes first.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const int delta = std::abs(int{a.pixels[i]} - int{b.pixels[i]});
        d.worst = std::max(d.worst, delta);
        sum += delta;
    }
    // An empty picture gives a mean of 0 instead of dividing zero by zero.
    d.mean = a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
    return d;
}

void ExpectCloseTo(const jpeg::RgbImage& ours, const jpeg::RgbImage& reference) {
    ASSERT_EQ(ours.width, reference.width);
    ASSERT_EQ(ours.height, reference.height);
    const Difference d = Compare(ours, reference);
    // The two limits catch different errors: a few bytes may be off by 4 levels, but a whole
    // picture shifted by a single level has a mean of 1 and fails the second check.
    EXPECT_LE(d.worst, 4);
    EXPECT_LT(d.mean, 0.25);
}

jpeg::RgbImage Decode(const Bytes& data) {
    return jpeg::DecodeJpeg(data.data(), data.size());
}

// A file that cannot be opened yields an empty vector, not an error, so the caller has to check
// for that.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks the marker segments before the scan, calling visit(marker, offset of its 0xFF,
// payload after the length field).
template <typename Visit>
void WalkHeader(const Bytes& data, Visit visit) {
    std::size_t at = 2;  // after SOI
    while (at + 4 <= data.size() && data[at] == 0xFF) {
        const int marker = data[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker. For FF DD 00
        // 04 and two payload bytes it is 4: the payload is the 2 bytes from at + 4, and the next
        // segment starts at at + 6.
        const std::size_t length = data[at + 2] * 256u + data[at + 3];
        // A fatal assertion only leaves this function. The segments visited before it stay with
        // the caller, and the test is marked as failed.
        ASSERT_LE(at + 2 + length, data.size());
        visit(marker, at,
              Bytes(data.begin() + static_cast<long>(at) + 4,
                    data.begin() + static_cast<long>(at + 2 + length)));
        // Entropy-coded data follows the start-of-scan segment, and it is not divided into
        // segments with lengths, so the walk has to end here.
        if (marker == 0xDA) {
            return;
        }
        at += 2 + length;
    }
}

// A multimap keeps repeated markers, which lets the callers check that a segment occurs exactly
// once.
std::multimap<int, Bytes> HeaderSegments(const Bytes& data) {
    std::multimap<int, Bytes> segments;
    WalkHeader(data, [&](int marker, std::size_t, Bytes payload) {
        segments.emplace(marker, std::move(payload));
    });
    return segments;
}

std::size_t SegmentOffset(const Bytes& data, int wanted) {
    std::size_t found = 0;
    WalkHeader(data, [&](int marker, std::size_t at, const Bytes&) {
        // Zero can stand for "not found" because the walk starts at offset 2. When the marker is
        // repeated, the first one wins.
        if (marker == wanted && found == 0) {
            found = at;
        }
    });
    return found;
}

// What the splash picture and every picture of our encoder must be: JFIF 1.02, baseline
// 8-bit, three components at full resolution.
void ExpectBaselineJfif102(const Bytes& data, std::int32_t width, std::int32_t height) {
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xD8);
    const auto segments = HeaderSegments(data);
    ASSERT_EQ(segments.count(0xE0), 1u);
    const Bytes& app0 = segments.find(0xE0)->second;
    ASSERT_GE(app0.size(), 7u);
    // The explicit length of 5 keeps the terminating zero byte in the comparison; a plain literal
    // would stop before it.
    EXPECT_EQ(std::string(app0.begin(), app0.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(app0[5], 1);
    EXPECT_EQ(app0[6], 2);
    ASSERT_EQ(segments.count(0xC0), 1u) << "not baseline";
    const Bytes& sof = segments.find(0xC0)->second;
    // One byte of precision, two each of height and width and one component count make 6; each
    // component then adds 3 bytes, its id, sampling factors and quantisation table.
    ASSERT_EQ(sof.size(), 6u + 3 * 3);
    EXPECT_EQ(sof[0], 8);
    EXPECT_EQ(sof[1] * 256 + sof[2], height);
    EXPECT_EQ(sof[3] * 256 + sof[4], width);
    EXPECT_EQ(sof[5], 3);
    for (int c = 0; c < 3; ++c) {
        // The high and low four bits are the horizontal and vertical factors. With 1 x 1 for all
        // three components, no channel is stored at a lower resolution than another.
        EXPECT_EQ(sof[6 + 3 * c + 1], 0x11) << "sampling factors of component " << c;
    }
}

TEST(JpegDecode, RoundTripKeepsSizeOrientationAndChannels) {
    const jpeg::RgbImage source = Quarters(37, 23);
    const jpeg::RgbImage decoded = Decode(jpeg::EncodeJpeg(source, {95, 1}));
    ASSERT_EQ(decoded.width, 37);
    ASSERT_EQ(decoded.height, 23);
    ASSERT_EQ(decoded.pixels.size(), 37u * 23u * 3u);
    // Away from the edges between quarters, every pixel keeps its colour closely.
    for (const auto& [x, y] : {std::pair{3, 3}, {33, 3}, {3, 19}, {33, 19}, {10, 5}, {26, 17}}) {
        // The colours change at column 18 and row 11, inside the blocks of columns 16 to 23 and
        // rows 8 to 15. The sampled pixels all lie in other 8 x 8 blocks, which hold one colour,
        // so quantisation of the edges does not reach them. A tolerance of 12 still exposes a
        // channel swap: red and green of the first colour are 210 apart.
        for (int ch = 0; ch < 3; ++ch) {
            const int want = source.Row(y)[3 * x + ch];
            const int got = decoded.Row(y)[3 * x + ch];
            EXPECT_NEAR(got, want, 12) << "pixel " << x << "," << y << " channel " << ch;
        }
    }
}

TEST(JpegDecode, FloatDecodeMatchesLibjpegAccurateInteger) {
    // Both decoders read the same bytes, so the encoder's losses cancel out. A height of 41 leaves
    // a single row in the last row of blocks, which exercises the cropping of padded blocks.
    const Bytes data = jpeg::EncodeJpeg(Quarters(64, 41), {75, 2});
    ExpectCloseTo(Decode(data), ReferenceDecode(data));
}

TEST(JpegDecode, CommittedSplashPicture) {
    const Bytes data = ReadFile(QUIVVEL_SOURCE_DIR "/resources/images/splash.jpg");
    ASSERT_FALSE(data.empty()) << "resources/images/splash.jpg is missing";
    ExpectBaselineJfif102(data, 300, 200);
    EXPECT_EQ(HeaderSegments(data).count(0xDD), 1u) << "no restart interval";
    const jpeg::RgbImage ours = Decode(data);
    ASSERT_EQ(ours.width, 300);
    ASSERT_EQ(ours.height, 200);
    ExpectCloseTo(ours, ReferenceDecode(data));
    // A picture, not a flat fill: its pixels take many values.
    EXPECT_GT(*std::max_element(ours.pixels.begin(), ours.pixels.end()),
              *std::min_element(ours.pixels.begin(), ours.pixels.end()) + 100);
}

TEST(JpegEncode, WritesBaselineJfif102WithRestartIntervalOnRequest) {
    for (const unsigned restartRows : {0u, 1u, 3u}) {
        SCOPED_TRACE(restartRows);
        const Bytes data = jpeg::EncodeJpeg(Quarters(19, 45), {90, restartRows});
        ExpectBaselineJfif102(data, 19, 45);
        const auto segments = HeaderSegments(data);
        if (restartRows == 0) {
            EXPECT_EQ(segments.count(0xDD), 0u);
        } else {
            ASSERT_EQ(segments.count(0xDD), 1u);
            // The interval is stored in MCUs, not in rows, as a big-endian 16-bit number: 3
            // restart rows must give 9.
            const Bytes& dri = segments.find(0xDD)->second;
            // MCUs of 8 x 8 pixels: a 19-pixel row is 3 MCUs wide.
            EXPECT_EQ(dri[0] * 256 + dri[1], static_cast<int>(3 * restartRows));
        }
    }
}

TEST(JpegEncode, RefusesAPictureWhosePixelsDoNotMatchItsSize) {
    jpeg::RgbImage wrong = Quarters(8, 8);
    // An 8 x 8 picture needs 192 bytes; this leaves 191.
    wrong.pixels.pop_back();
    EXPECT_THROW(jpeg::EncodeJpeg(wrong, {}), jpeg::EJPEG);
    EXPECT_THROW(jpeg::EncodeJpeg(jpeg::RgbImage{}, {}), jpeg::EJPEG);
}

struct DamagedCase {
    const char* name;
    Bytes data;
    const char* message;  // libjpeg's message, or nullptr when any message will do
};

std::vector<DamagedCase> DamagedCases() {
    const Bytes good = jpeg::EncodeJpeg(Quarters(40, 32), {90, 1});
    const auto cut = [&](std::size_t keep) { return Bytes(good.begin(), good.begin() + keep); };
    // libjpeg by itself only warns about a premature end and carries on with a made-up end marker.
    // The cases cut here and before EOI hold the decoder to raising an exception instead.
    const std::size_t scan = good.size() / 2;  // well inside the entropy-coded data
    Bytes huge = good;
    // The SOF0 height and width fields claim 20000 x 20000.
    const std::size_t sof = SegmentOffset(good, 0xC0);
    // SegmentOffset points at the 0xFF of the marker. Two marker bytes, two length bytes and the
    // precision come first, so the height is at +5 and +6 and the width at +7 and +8; 0x4E20 is
    // 20000.
    huge[sof + 5] = huge[sof + 7] = 0x4E;
    huge[sof + 6] = huge[sof + 8] = 0x20;
    return {
        {"empty", {}, "Empty input file"},
        {"garbage", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'},
         "Not a JPEG file: starts with 0x6e 0x6f"},
        {"SOI only", cut(2), nullptr},
        {"cut in the header", cut(100), nullptr},
        {"cut in the scan", cut(scan), "Premature end of JPEG file"},
        {"without EOI", cut(good.size() - 2), "Premature end of JPEG file"},
        {"too large", huge, "Maximum supported image dimension is 16384 pixels"},
    };
}

TEST(JpegDecode, DamagedDataThrowsEJPEG) {
    for (const DamagedCase& c : DamagedCases()) {
        SCOPED_TRACE(c.name);
        // The exception is caught by hand so that its class name and message can be checked too.
        // One of another type is not caught here and fails the test.
        try {
            Decode(c.data);
            ADD_FAILURE() << "decoded without an error";
        } catch (const jpeg::EJPEG& e) {
            EXPECT_EQ(e.ClassName(), "EJPEG");
            EXPECT_FALSE(e.Message().empty());
            if (c.message != nullptr) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
    }
}

TEST(JpegDecode, NullDataWithZeroSizeThrows) {
    // The "empty" case above passes the data() of an empty vector, which need not be null, so the
    // null pointer gets a test of its own.
    EXPECT_THROW(jpeg::DecodeJpeg(nullptr, 0), jpeg::EJPEG);
}

}  // namespace
