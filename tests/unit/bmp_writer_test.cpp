/*
 * Tests the encoder that turns a gfx::Bitmap into a BMP file, either as one byte vector from
 * EncodeBmp or block by block through a sink. The first tests pin EncodeBmp's bytes: header fields
 * at fixed offsets, rows from the bottom up, blue before green before red. The later ones take its
 * output as the yardstick for WriteBmp and WriteBmpInBands, checking both the joined bytes and how
 * they were cut into blocks. A sink that returns false must end the write with an exception.
 */
#include "render/pictures/bmp_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/colour.h"
#include "rtl/exceptions.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian number of up to four bytes, starting at the last byte and shifting it up
// as the earlier ones come in: 0x34, 0x12 gives 0x1234. A range that runs past the file makes at()
// throw.
std::uint32_t LE(const Bytes& file, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | file.at(at + i);
    }
    return value;
}

gfx::Bitmap Filled(std::int32_t width, std::int32_t height, gfx::Colour colour) {
    gfx::Bitmap image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            image.Row(y)[x] = gfx::PixelOf(colour);
        }
    }
    return image;
}

TEST(BmpWriter, HeaderOfAScreenSizedImage) {
    const Bytes file = render::EncodeBmp(Filled(640, 480, gfx::kBlack));
    ASSERT_EQ(file.size(), 1'228'854u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t size;
        std::uint32_t value;
    };
    // The file header takes bytes 0 to 13 and the info header 14 to 53, so pixels start at 54. The
    // positive height tells a reader that the bottom row comes first. The pixels take 640 * 480 *
    // 4 = 1'228'800 bytes, and the file adds 54 to that.
    const Field fields[] = {
        {"bfSize", 2, 4, 1'228'854},
        {"reserved1", 6, 2, 0},
        {"reserved2", 8, 2, 0},
        {"bfOffBits", 10, 4, 54},
        {"biSize", 14, 4, 40},
        {"biWidth", 18, 4, 640},
        {"biHeight", 22, 4, 480},
        {"biPlanes", 26, 2, 1},
        {"biBitCount", 28, 2, 32},
        {"biCompression", 30, 4, 0},
        {"biSizeImage", 34, 4, 1'228'800},
        {"biXPelsPerMeter", 38, 4, 0},
        {"biYPelsPerMeter", 42, 4, 0},
        {"biClrUsed", 46, 4, 0},
        {"biClrImportant", 50, 4, 0},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(LE(file, field.offset, field.size), field.value) << field.name;
    }
}

TEST(BmpWriter, BottomRowComesFirstInTheDefaultColours) {
    gfx::Bitmap image = Filled(640, 480, gfx::kBlack);
    image.Row(479)[0] = gfx::PixelOf(gfx::kWhite);  // bottom-left
    image.Row(0)[639] = gfx::PixelOf(gfx::kWhite);  // top-right
    const Bytes file = render::EncodeBmp(image);
    ASSERT_EQ(file.size(), 1'228'854u);
    const Bytes white{0xFF, 0xFF, 0xFF, 0x00};
    const Bytes black{0x00, 0x00, 0x00, 0x00};
    const auto pixelAt = [&file](std::size_t row, std::size_t x) {
        // Rows count as the file stores them, from the bottom of the image. One row is 640 * 4 =
        // 2560 bytes, so row 479, x 639 starts at 54 + 1'226'240 + 2556 = 1'228'850, the file's
        // last pixel.
        const std::size_t at = 54 + row * 2560 + x * 4;
        return Bytes(file.begin() + at, file.begin() + at + 4);
    };
    EXPECT_EQ(pixelAt(0, 0), white);  // the first four pixel bytes
    EXPECT_EQ(pixelAt(0, 1), black);
    EXPECT_EQ(pixelAt(479, 639), white);
    EXPECT_EQ(pixelAt(479, 638), black);
}

// Every pixel differs and red differs from blue, so a flip, a mirror or a swapped channel
// shows.
TEST(BmpWriter, LopsidedImageByteByByte) {
    gfx::Bitmap image(3, 2);
    image.Row(0)[0] = gfx::PixelOf(gfx::RGB(0xFF, 0, 0));
    image.Row(0)[1] = gfx::PixelOf(gfx::RGB(0, 0xFF, 0));
    image.Row(0)[2] = gfx::PixelOf(gfx::RGB(0, 0, 0xFF));
    image.Row(1)[0] = gfx::PixelOf(gfx::RGB(0x12, 0x34, 0x56));
    image.Row(1)[1] = gfx::PixelOf(gfx::RGB(0x78, 0x9A, 0xBC));
    // A stray high byte must not reach the file's fourth byte.
    image.Row(1)[2] = 0xAB000000u | gfx::PixelOf(gfx::RGB(0xDE, 0xF0, 0x01));
    // The size 78 is 54 header bytes plus 3 * 2 * 4 = 24 pixel bytes. A pixel is stored as blue,
    // green, red, zero, so RGB(0x12, 0x34, 0x56) becomes 0x56, 0x34, 0x12, 0.
    const Bytes expected{
        'B',  'M',  78,   0, 0,    0,    0,    0, 0,    0,    54,   0, 0, 0,  //
        40,   0,    0,    0, 3,    0,    0,    0, 2,    0,    0,    0, 1, 0,  //
        32,   0,    0,    0, 0,    0,    24,   0, 0,    0,    0,    0, 0, 0,  //
        0,    0,    0,    0, 0,    0,    0,    0, 0,    0,    0,    0,        //
        0x56, 0x34, 0x12, 0, 0xBC, 0x9A, 0x78, 0, 0x01, 0xF0, 0xDE, 0,        // bottom row
        0,    0,    0xFF, 0, 0,    0xFF, 0,    0, 0xFF, 0,    0,    0,        // top row
    };
    EXPECT_EQ(render::EncodeBmp(image), expected);
}

TEST(BmpWriter, EmptyImageHasHeadersOnly) {
    const Bytes file = render::EncodeBmp(gfx::Bitmap());
    ASSERT_EQ(file.size(), 54u);
    // The size field counts the headers too, so it is 54 here and not 0.
    EXPECT_EQ(LE(file, 2, 4), 54u);
    EXPECT_EQ(LE(file, 18, 4), 0u);
    EXPECT_EQ(LE(file, 22, 4), 0u);
    EXPECT_EQ(LE(file, 34, 4), 0u);
}

TEST(BmpWriter, RowLengthIsPaddedToFourBytes) {
    struct Case {
        std::int32_t width;
        std::uint16_t bitCount;
        std::uint64_t rowLength;
    };
    // A row's bits are rounded up to whole 32-bit words: 3 pixels of 24 bits are 9 bytes, padded
    // to 12, and 33 pixels of 1 bit need a second word, hence 8. A negative width gives 0 and must
    // not wrap to a huge unsigned length.
    const Case cases[] = {
        {640, 32, 2560}, {640, 24, 1920}, {640, 16, 1280}, {640, 8, 640}, {3, 24, 12},
        {5, 8, 8},       {1, 1, 4},       {33, 1, 8},      {0, 32, 0},    {-4, 32, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::BmpRowLength(c.width, c.bitCount), c.rowLength)
            << c.width << " x " << c.bitCount << " bits";
    }
}

TEST(BmpWriter, WritesThreeBlocksOneCallEach) {
    const gfx::Bitmap image = Filled(7, 5, gfx::RGB(1, 2, 3));
    std::vector<std::size_t> sizes;
    Bytes joined;
    render::WriteBmp(image, [&](const void* data, std::size_t size) {
        sizes.push_back(size);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        joined.insert(joined.end(), bytes, bytes + size);
        return true;
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t>{14, 40, 7 * 5 * 4}));
    EXPECT_EQ(joined, render::EncodeBmp(image));
}

// The blocks a writer hands to its sink, and the bytes they make together.
struct Blocks {
    std::vector<std::size_t> sizes;
    Bytes joined;
    // The returned sink appends through a pointer to this object, which must therefore stay in
    // place and outlive the sink. Nothing clears earlier blocks, so each write needs a fresh
    // object.
    render::ByteSink Sink() {
        return [this](const void* data, std::size_t size) {
            sizes.push_back(size);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            joined.insert(joined.end(), bytes, bytes + size);
            return true;
        };
    }
};

TEST(BmpWriter, BandsOfWholeRowsMakeTheSameFile) {
    // 7 pixels a row: 28 bytes; 5 rows.
    struct Case {
        std::size_t bandBytes;
        std::vector<std::size_t> pixelBlocks;
    };
    // Bands are rounded down to whole rows, with one row as the least: 55 bytes hold one row of
    // 28, 56 hold two, and the fifth row is then left over as a block of 28.
    const Case cases[] = {
        {0, {28, 28, 28, 28, 28}},   // less than a row: one row a block
        {55, {28, 28, 28, 28, 28}},  // not quite two rows
        {56, {56, 56, 28}},          // two rows exactly
        {140, {140}},                // the whole image
        {1 << 20, {140}},            // more than the whole image
    };
    gfx::Bitmap image = Filled(7, 5, gfx::RGB(1, 2, 3));
    for (std::int32_t y = 0; y < 5; ++y) {
        image.Row(y)[y] = gfx::PixelOf(gfx::RGB(200, 100, std::uint8_t(y)));  // rows differ
    }
    for (const Case& c : cases) {
        Blocks blocks;
        render::WriteBmpInBands(image, blocks.Sink(), c.bandBytes);
        std::vector<std::size_t> expected{14, 40};
        expected.insert(expected.end(), c.pixelBlocks.begin(), c.pixelBlocks.end());
        EXPECT_EQ(blocks.sizes, expected) << "bands of " << c.bandBytes;
        EXPECT_EQ(blocks.joined, render::EncodeBmp(image)) << "bands of " << c.bandBytes;
    }
}

TEST(BmpWriter, BandsOfAnEmptyImageAreTheHeadersAlone) {
    Blocks blocks;
    render::WriteBmpInBands(gfx::Bitmap(), blocks.Sink(), 1024);
    // No zero-length pixel block may follow the headers.
    EXPECT_EQ(blocks.sizes, (std::vector<std::size_t>{14, 40}));
    EXPECT_EQ(blocks.joined, render::EncodeBmp(gfx::Bitmap()));
}

TEST(BmpWriter, RefusedBlockStopsWithWriteError) {
    const gfx::Bitmap image = Filled(7, 5, gfx::kWhite);
    struct Writer {
        const char* name;
        std::function<void(const render::ByteSink&)> write;
        // Calls made when nothing is refused: two headers and one pixel block, or two headers and
        // five rows of 28 bytes.
        int blocks;
    };
    const Writer writers[] = {
        {"whole", [&](const render::ByteSink& sink) { render::WriteBmp(image, sink); }, 3},
        {"one row a band",
         [&](const render::ByteSink& sink) { render::WriteBmpInBands(image, sink, 28); }, 7},
    };
    for (const Writer& writer : writers) {
        for (int failing = 1; failing <= writer.blocks; ++failing) {
            SCOPED_TRACE(std::string(writer.name) + ", refused block " + std::to_string(failing));
            int calls = 0;
            const render::ByteSink sink = [&](const void*, std::size_t) {
                // Accepts the blocks before number failing and refuses that one.
                return ++calls != failing;
            };
            try {
                writer.write(sink);
                ADD_FAILURE() << "no exception";
            } catch (const rtl::EWriteError& e) {
                EXPECT_EQ(e.Message(), "Stream write error");
            }
            // A higher count would mean that the writer called the sink again after the refusal.
            EXPECT_EQ(calls, failing);
        }
    }
}

}  // namespace
