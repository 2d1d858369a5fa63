/*
 * Encodes pictures with the PNG writers and checks the output by decoding it, by comparing bytes
 * between thread counts and by counting the calls to the sink. Two decoders serve:
 * render::DecodePng for 8-bit pixels, and ReadRawPng, which drives libpng directly and hands back
 * 16-bit and alpha samples as stored. The noise makers at the top supply pictures whose compressed
 * size or band count a test depends on. RowCases feeds both the test of the filter choice and the
 * last test, which stacks the same rows into whole pictures.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bitmap_checks.h"
#include "image_assertions.h"
#include "render/png/png_band_deflate.h"
#include "render/png/png_reader.h"
#include "render/png/png_row_filter.h"
#include "render/png/png_writer.h"
#include "rtl/exceptions.h"
#include "windows_render.h"

namespace {

using test_support::LopsidedImage;
using test_support::SameImage;

using render::DeepImage;
using render::PngText;

// Noise that no compressor can shrink much.
gfx::Bitmap NoiseImage(std::int32_t width, std::int32_t height) {
    gfx::Bitmap image(width, height);
    std::uint32_t state = 12345;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // A linear congruential generator with a fixed start, so each run makes the same
            // picture. Its lowest bits repeat after a few steps; the shift below drops eight of
            // them and leaves the pixel's top byte zero.
            state = state * 1664525u + 1013904223u;
            image.Row(y)[x] = state >> 8;
        }
    }
    return image;
}

// Noise that repeats every 1000 pixels along a row and every 5 rows: deflate copies most of it
// from the data before, also across the bands of a large picture, where a band primed with the
// wrong data decodes to the wrong pixels.
gfx::Bitmap RepeatingNoiseImage(std::int32_t width, std::int32_t height) {
    gfx::Bitmap image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // The seed depends only on the place inside the 1000 by 5 tile: x = 1003, y = 7 gives
            // 3 + 2000 = 2003, the same as x = 3, y = 2. Multiplying wraps modulo 2^32 and
            // scatters neighbouring seeds.
            const std::uint32_t seed = static_cast<std::uint32_t>(x % 1000 + 1000 * (y % 5));
            image.Row(y)[x] = (seed * 2654435761u) >> 8;
        }
    }
    return image;
}

DeepImage RepeatingNoiseDeepImage(std::int32_t width, std::int32_t height) {
    DeepImage image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t i = 0; i < width * 3; ++i) {
            // Here i counts samples, three to a pixel, so the period of 3000 samples is again 1000
            // pixels.
            const std::uint32_t seed = static_cast<std::uint32_t>(i % 3000 + 3000 * (y % 5));
            image.Row(y)[i] = static_cast<std::uint16_t>((seed * 2654435761u) >> 16);
        }
    }
    return image;
}

// A picture spanning several bands, with `rowBytes` bytes in each row as stored.
void ExpectSeveralBands(std::int32_t height, std::size_t rowBytes) {
    // More than twice the rows of a band means at least three bands, so there is a middle one with
    // a neighbour on both sides. ASSERT_GT needs a function returning void, which is why this
    // helper returns nothing.
    ASSERT_GT(height, 2 * render::PngRowsPerBand(rowBytes)) << "one or two bands only";
}

// A PNG as libpng reads it without conversions: 16-bit samples come out as stored.
struct RawPng {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<std::uint16_t> samples;  // big-endian pairs joined, or the bytes of 8 bits
};

// Borrows the file's bytes and remembers how far libpng has read. The position never passes the
// size, which the check in ReadFromMemory relies on.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Comparing with what is left cannot overflow, while position + length could. png_error does
    // not return: it jumps to the latest setjmp, so the copy below runs only when enough bytes
    // remain.
    if (length > reader->size - reader->position) {
        png_error(png, "the data ends too soon");
    }
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

// Between setjmp and a longjmp from libpng, nothing with a destructor is made.
bool ReadRawHeader(png_structp png, png_infop info, RawPng& raw) {
    // setjmp returns 0 when called and non-zero when libpng jumps back here after an error, so the
    // reading happens on the first pass and a failure comes out as false.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    png_get_IHDR(png, info, &raw.width, &raw.height, &raw.bitDepth, &raw.colourType, nullptr,
                 nullptr, nullptr);
    return true;
}

bool ReadRawRows(png_structp png, png_infop info, png_bytepp rows) {
    // The jump target has to be set again: the one from ReadRawHeader died when that function
    // returned, and jumping to it would be undefined.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    // Reads on to the closing chunk, so damage after the last row also counts as a failure.
    png_read_end(png, info);
    return true;
}

RawPng ReadRawPng(const std::vector<std::uint8_t>& file) {
    RawPng raw;
    MemoryReader reader{file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng keeps the address of the local reader, which therefore has to live until the last
    // read is done.
    png_set_read_fn(png, &reader, ReadFromMemory);
    bool read = ReadRawHeader(png, info, raw);
    if (read) {
        const std::size_t rowBytes = png_get_rowbytes(png, info);
        // These vectors are made here and passed down as plain pointers, because a longjmp out of
        // ReadRawRows must not skip their destructors. Rows lie end to end: 7 RGB pixels of 16
        // bits take 42 bytes, so row 2 starts at byte 84.
        std::vector<png_byte> bytes(rowBytes * raw.height);
        std::vector<png_bytep> rows(raw.height);
        for (png_uint_32 y = 0; y < raw.height; ++y) {
            rows[y] = bytes.data() + y * rowBytes;
        }
        read = ReadRawRows(png, info, rows.data());
        if (read && raw.bitDepth == 16) {
            raw.samples.resize(bytes.size() / 2);
            for (std::size_t i = 0; i < raw.samples.size(); ++i) {
                // PNG stores the high byte first: 0x12 followed by 0x34 becomes 0x1234 on a host
                // of either byte order.
                raw.samples[i] = static_cast<std::uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
            }
        } else if (read) {
            raw.samples.assign(bytes.begin(), bytes.end());
        }
    }
    // Released before the throw below, so that a file that fails to read does not leak libpng's
    // structures.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        throw std::runtime_error("libpng could not read the file");
    }
    return raw;
}

TEST(PngWriter, DecodesToTheSamePixels) {
    // The 1x1 picture has no left or upper neighbour for any pixel. Comparing after a round trip
    // shows that writer and reader agree; the tests through ReadRawPng check the stored samples
    // against libpng alone.
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{640, 3}}) {
        const gfx::Bitmap image = LopsidedImage(w, h);
        const std::vector<std::uint8_t> file = render::EncodePng(image, {});
        const gfx::Bitmap back = render::DecodePng(file.data(), file.size());
        EXPECT_TRUE(SameImage(image, back)) << w << "x" << h;
    }
}

TEST(PngWriter, TextsComeBackExactlyAndInOrder) {
    // Chosen for what a careless reader would lose: spaces at both ends, an empty value, a line
    // feed, a byte above 0x7F and a key used twice, which a map would merge. The space after \xe9
    // also ends the hex escape.
    const std::vector<PngText> texts{{"Quivvel:a", "  10 "},
                                     {"Quivvel:empty", ""},
                                     {"Comment", "line one\nline two"},
                                     {"Latin", "caf\xe9 2,5"},
                                     {"Quivvel:a", "repeated key"}};
    const std::vector<std::uint8_t> file = render::EncodePng(LopsidedImage(3, 2), texts);
    EXPECT_EQ(render::ReadPngTexts(file.data(), file.size()), texts);
}

TEST(PngWriter, SameInputGivesTheSameBytes) {
    const gfx::Bitmap image = LopsidedImage(33, 17);
    const std::vector<PngText> texts{{"Quivvel:version", "1"}};
    EXPECT_EQ(render::EncodePng(image, texts), render::EncodePng(image, texts));
    // Without this line the test would also pass if the texts never reached the file.
    EXPECT_NE(render::EncodePng(image, texts),
              render::EncodePng(image, {{"Quivvel:version", "2"}}));
}

// A large image, so that libpng's many small pieces add up to several blocks.
TEST(PngWriter, HandsOnLargeBlocksAndStopsAtARefusedOne) {
    const gfx::Bitmap image = NoiseImage(300, 200);
    std::vector<std::size_t> blocks;
    render::WritePng(image, {}, [&blocks](const void*, std::size_t size) {
        blocks.push_back(size);
        return true;
    });
    // The noise is 200 rows of 1 + 900 bytes, 180,200 in all, and hardly shrinks. At least three
    // blocks are needed for the refused ones below, 0, 1 and the last, to be three different ones.
    ASSERT_GE(blocks.size(), 3u);
    // The last block is left out, as it holds whatever remains and may be small.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_GE(blocks[i], 32u * 1024) << "block " << i;
    }
    for (std::size_t refused : {std::size_t{0}, std::size_t{1}, blocks.size() - 1}) {
        std::size_t calls = 0;
        // Accepts blocks until the refused one. For refused = 1 the calls see 0 and 1, the second
        // returns false, and calls ends at 2, which is refused + 1; a further call would raise it
        // past that.
        const auto sink = [&](const void*, std::size_t) { return calls++ != refused; };
        try {
            render::WritePng(image, {}, sink);
            ADD_FAILURE() << "refusing block " << refused << " went unnoticed";
        } catch (const rtl::EWriteError& error) {
            EXPECT_STREQ(error.what(), "Stream write error");
        }
        EXPECT_EQ(calls, refused + 1) << "blocks were written after the refused one";
    }
}

TEST(PngWriter, StopsBetweenRowsWhenAsked) {
    const gfx::Bitmap image = NoiseImage(300, 200);
    int asked = 0;
    std::size_t written = 0;
    const auto sink = [&written](const void*, std::size_t size) {
        written += size;
        return true;
    };
    // The question is asked once a row, so the 50th answer, the first false one, comes a quarter
    // of the way through 200 rows. That leaves a wide margin below the half of the file allowed
    // further down.
    EXPECT_THROW(render::WritePng(image, {}, sink, [&asked] { return ++asked < 50; }),
                 rtl::EWriteError);
    EXPECT_EQ(asked, 50);
    EXPECT_LT(written, render::EncodePng(image, {}).size() / 2) << "it went on writing";
    asked = 0;
    // This callback counts but always agrees, so the write runs to its end and the count must
    // equal the height.
    render::WritePng(image, {}, sink, [&asked] { return ++asked > 0; });
    EXPECT_EQ(asked, 200);
}

TEST(PngWriter, WhatLibpngCannotStoreIsAnEPngError) {
    const gfx::Bitmap image = LopsidedImage(2, 2);
    // PNG keywords are 1 to 79 bytes long, so these two sit just outside either end of the range.
    const std::vector<std::vector<PngText>> badTexts{{{"", "empty keyword"}},
                                                     {{std::string(80, 'k'), "keyword too long"}}};
    for (const auto& texts : badTexts) {
        EXPECT_THROW(render::EncodePng(image, texts), render::EPngError);
    }
    EXPECT_THROW(render::EncodePng(gfx::Bitmap(0, 5), {}), render::EPngError);
}

TEST(PngReader, DamagedDataIsAnEPngError) {
    const std::vector<std::uint8_t> file = render::EncodePng(LopsidedImage(50, 40), {{"k", "v"}});
    const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0};
    EXPECT_THROW(render::ReadPngTexts(garbage.data(), garbage.size()), render::EPngError);
    EXPECT_THROW(render::DecodePng(garbage.data(), garbage.size()), render::EPngError);
    // The signature takes 8 bytes and the IHDR chunk another 25, so 20 bytes stop inside the
    // header, before there is any text to return.
    EXPECT_THROW(render::ReadPngTexts(file.data(), 20), render::EPngError);
    // Cut inside the image data: the texts before it still read, the pixels do not.
    const std::size_t cut = file.size() - 40;
    EXPECT_EQ(render::ReadPngTexts(file.data(), cut).size(), 1u);
    EXPECT_THROW(render::DecodePng(file.data(), cut), render::EPngError);
    std::vector<std::uint8_t> flipped = file;
    // XOR with 0x55 inverts four bits, so the byte is sure to change whatever it was.
    flipped[file.size() / 2] ^= 0x55;  // breaks a CRC or the compressed stream
    EXPECT_THROW(render::DecodePng(flipped.data(), flipped.size()), render::EPngError);
}

// Pictures from other programs may be grey, with alpha or with a palette; --from reads only
// their texts, tests read their pixels.
TEST(PngReader, OtherColourTypesComeOutAsRgb) {
    struct Case {
        png_uint_32 format;
        std::vector<std::uint8_t> pixels;  // two pixels
        std::vector<std::uint8_t> colourMap;
        gfx::Colour first, second;
    };
    // The second grey pixel has alpha 0 and must still come out as 0xE0, so alpha is dropped
    // rather than blended. In the palette case pixel 0 holds index 1, the second colour (200, 100,
    // 50); taking entries in file order would swap the two.
    const std::vector<Case> cases{{PNG_FORMAT_GA,
                                   {0x20, 0xFF, 0xE0, 0x00},
                                   {},
                                   gfx::RGB(0x20, 0x20, 0x20),
                                   gfx::RGB(0xE0, 0xE0, 0xE0)},
                                  {PNG_FORMAT_RGB_COLORMAP,
                                   {1, 0},
                                   {1, 2, 3, 200, 100, 50},
                                   gfx::RGB(200, 100, 50),
                                   gfx::RGB(1, 2, 3)}};
    for (const Case& c : cases) {
        png_image picture{};
        picture.version = PNG_IMAGE_VERSION;
        picture.width = 2;
        picture.height = 1;
        picture.format = c.format;
        picture.colormap_entries = static_cast<png_uint_32>(c.colourMap.size() / 3);
        std::vector<std::uint8_t> file(1024);
        // Goes in as the room in the buffer and comes back as the bytes written, which is why
        // DecodePng gets size and not file.size().
        png_alloc_size_t size = file.size();
        ASSERT_TRUE(png_image_write_to_memory(&picture, file.data(), &size, 0, c.pixels.data(), 0,
                                              c.colourMap.empty() ? nullptr : c.colourMap.data()))
            << picture.message;
        const gfx::Bitmap image = render::DecodePng(file.data(), size);
        ASSERT_EQ(image.Width(), 2);
        EXPECT_EQ(image.Pixel(0, 0), c.first);
        EXPECT_EQ(image.Pixel(1, 0), c.second);
    }
}

// Every sample in both bytes: the top ones and the bottom ones differ, so swapped or dropped
// halves show.
TEST(PngDeepWriter, LibpngReadsEverySampleAt16BitsWithTheTexts) {
    const std::vector<PngText> texts{{"Quivvel:depth", "16"}, {"Comment", "deep"}};
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{400, 2700}}) {
        DeepImage image(w, h);
        for (std::size_t i = 0; i < image.samples.size(); ++i) {
            // The product alone would repeat every 65536 samples; adding i >> 8 shifts each
            // repeat. Sample 0 is 0 while sample 65536 is 0x0100, so data taken from one period
            // too early is noticed.
            image.samples[i] = static_cast<std::uint16_t>(i * 40503u + (i >> 8));
        }
        // The two ends carry extremes: the largest value, and one whose top byte is zero, which
        // would read as 0xFF00 with its halves swapped.
        image.samples.front() = 0xFFFF;
        image.samples.back() = 0x00FF;
        const std::vector<std::uint8_t> file = render::EncodePng(image, texts);
        const RawPng back = ReadRawPng(file);
        EXPECT_EQ(back.width, static_cast<png_uint_32>(w));
        EXPECT_EQ(back.height, static_cast<png_uint_32>(h));
        EXPECT_EQ(back.bitDepth, 16);
        EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_RGB);
        EXPECT_TRUE(back.samples == image.samples) << w << "x" << h << ": the samples differ";
        EXPECT_EQ(render::ReadPngTexts(file.data(), file.size()), texts) << w << "x" << h;
    }
}

// A picture without a background: alpha from the word's top byte, or the fourth sample, on one
// band and on several, whatever the threads.
TEST(PngAlphaWriter, LibpngReadsRedGreenBlueAndAlpha) {
    const std::vector<PngText> texts{{"Quivvel:bg", "none"}};
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{700, 2000}}) {
        gfx::Bitmap image = RepeatingNoiseImage(w, h);
        std::vector<std::uint16_t> expected;
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // Alpha changes with both x and y and wraps at 256: x = 40, y = 3 gives 283,
                // stored as 27. A writer that filled in one fixed alpha would fail.
                const std::uint32_t alpha = (static_cast<std::uint32_t>(x * 7 + y) & 0xFF);
                gfx::PixelWord& p = image.Row(y)[x];
                p = (p & 0xFFFFFFu) | alpha << 24;
                // The order of bytes in the file is red, green, blue, alpha, while the word holds
                // alpha on top: 0x1B123456 is expected as 0x12, 0x34, 0x56, 0x1B.
                for (int shift : {16, 8, 0, 24}) {
                    expected.push_back(static_cast<std::uint16_t>((p >> shift) & 0xFF));
                }
            }
        }
        const std::vector<std::uint8_t> file = render::EncodeRgbaPng(image, texts, 1);
        const RawPng back = ReadRawPng(file);
        EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(back.bitDepth, 8);
        EXPECT_TRUE(back.samples == expected) << w << "x" << h << ": the samples differ";
        EXPECT_EQ(render::ReadPngTexts(file.data(), file.size()), texts);
        // The file from one thread has been checked against libpng above, so equal bytes are
        // enough to vouch for three threads.
        EXPECT_TRUE(render::EncodeRgbaPng(image, texts, 3) == file) << w << "x" << h;

        // The third argument is the number of samples per pixel. Four of them must make EncodePng
        // choose RGB with alpha by itself, without a separate function as for bitmaps.
        DeepImage deep(w, h, 4);
        for (std::size_t i = 0; i < deep.samples.size(); ++i) {
            deep.samples[i] = static_cast<std::uint16_t>(i * 40503u + (i >> 8));
        }
        const std::vector<std::uint8_t> deepFile = render::EncodePng(deep, texts, 1);
        const RawPng deepBack = ReadRawPng(deepFile);
        EXPECT_EQ(deepBack.colourType, PNG_COLOR_TYPE_RGB_ALPHA);
        EXPECT_EQ(deepBack.bitDepth, 16);
        EXPECT_TRUE(deepBack.samples == deep.samples) << w << "x" << h << ": the samples differ";
        EXPECT_TRUE(render::EncodePng(deep, texts, 3) == deepFile) << w << "x" << h;
    }
}

TEST(PngDeepWriter, WhatAPngCannotHoldIsAnEPngError) {
    DeepImage short_(4, 3);
    // A 4x3 picture needs 36 samples and now has 35, so the writer must compare the count with the
    // size before it reads the last row.
    short_.samples.pop_back();
    DeepImage wide(1, 1);
    // One above libpng's default limit of a million columns. The samples are left as they were for
    // 1x1, so trusting the width would read far beyond them.
    wide.width = 1'000'001;
    DeepImage fiveChannels(2, 2, 5);
    for (const DeepImage& image : {DeepImage(0, 4), DeepImage(4, 0), short_, wide, fiveChannels}) {
        EXPECT_THROW(render::EncodePng(image, {}), render::EPngError)
            << image.width << "x" << image.height << ", " << image.samples.size() << " samples";
    }
    // PNG forbids two spaces in a row inside a keyword.
    EXPECT_THROW(render::EncodePng(DeepImage(2, 2), {{"bad  key", ""}}), render::EPngError);
    // Unlike the deep picture above, this bitmap really holds its pixels, so only the width can be
    // the reason for refusing it.
    EXPECT_THROW(render::EncodePng(gfx::Bitmap(1'000'001, 1), {}), render::EPngError);
}

// Wide, narrow and one-row-per-band pictures: bands of many rows, batches of many rows, and
// priming from the end of a single long row.
TEST(PngBands, EveryThreadCountGivesTheSameBytesAndPixels) {
    const std::vector<PngText> texts{{"Quivvel:count", "1000000"}};
    for (const auto& [w, h] : {std::pair{1000, 1500}, std::pair{3, 500000}, std::pair{800000, 3}}) {
        // A stored row is one filter byte and three bytes a pixel: 3001 for the first picture, 10
        // for the second. The third has only 3 rows, so it passes this check only if a band holds
        // a single row.
        ExpectSeveralBands(h, 1 + 3 * static_cast<std::size_t>(w));
        const gfx::Bitmap image = RepeatingNoiseImage(w, h);
        const std::vector<std::uint8_t> one = render::EncodePng(image, texts, 1);
        // Pixels are compared once, for one thread. The other thread counts then need only give
        // the same bytes.
        EXPECT_TRUE(SameImage(image, render::DecodePng(one.data(), one.size()))) << w << "x" << h;
        for (unsigned threads : {2u, 5u}) {
            EXPECT_TRUE(render::EncodePng(image, texts, threads) == one)
                << w << "x" << h << " on " << threads << " threads";
        }
    }
    const DeepImage deep = RepeatingNoiseDeepImage(600, 2000);
    // Six bytes a pixel here, three samples of two bytes, so a row takes 3601.
    ExpectSeveralBands(deep.height, 1 + 6 * static_cast<std::size_t>(deep.width));
    const std::vector<std::uint8_t> one = render::EncodePng(deep, texts, 1);
    EXPECT_TRUE(ReadRawPng(one).samples == deep.samples);
    EXPECT_TRUE(render::EncodePng(deep, texts, 3) == one);
}

// Ctrl+C reaches quivvel-render's calling thread only, and a sink may not be shared.
TEST(PngBands, AStopIsHeededAndOnlyTheCallingThreadIsAsked) {
    const gfx::Bitmap image = NoiseImage(1000, 1500);
    ExpectSeveralBands(image.Height(), 3001);
    const std::size_t fileSize = render::EncodePng(image, {}, 2).size();
    const std::thread::id caller = std::this_thread::get_id();
    bool otherThread = false;
    int asked = 0;
    std::size_t written = 0;
    const auto sink = [&](const void*, std::size_t size) {
        // The |= keeps the flag set once any call has come from another thread; a plain assignment
        // would let a later call hide it.
        otherThread |= std::this_thread::get_id() != caller;
        written += size;
        return true;
    };
    const auto keepGoing = [&] {
        otherThread |= std::this_thread::get_id() != caller;
        // Agrees twice and refuses the third time. The count is compared with exactly 3
        // afterwards, so asking again after the refusal fails the test.
        return ++asked < 3;
    };
    EXPECT_THROW(render::WritePng(image, {}, sink, keepGoing, 2), rtl::EWriteError);
    EXPECT_EQ(asked, 3) << "asked again after a stop";
    EXPECT_LT(written, fileSize / 2) << "it went on writing";
    EXPECT_FALSE(otherThread);
}

TEST(PngBands, ARefusingOrThrowingSinkEndsTheThreadedWrite) {
    const gfx::Bitmap image = NoiseImage(1000, 1500);
    ExpectSeveralBands(image.Height(), 3001);
    std::size_t blocks = 0;
    // A first run that accepts everything counts the blocks. The same picture and thread count
    // give the same blocks again, so the loop can refuse the first, a middle and the last one. The
    // empty callback means the write is never asked to stop.
    render::WritePng(
        image, {}, [&blocks](const void*, std::size_t) { return ++blocks > 0; }, {}, 2);
    for (std::size_t refused : {std::size_t{0}, blocks / 2, blocks - 1}) {
        std::size_t calls = 0;
        const auto sink = [&](const void*, std::size_t) { return calls++ != refused; };
        EXPECT_THROW(render::WritePng(image, {}, sink, {}, 2), rtl::EWriteError);
        EXPECT_EQ(calls, refused + 1) << "blocks were written after the refused one";
    }
    const auto throwing = [](const void*, std::size_t) -> bool {
        throw std::runtime_error("the disk went away");
    };
    // The sink's own exception must reach the caller with its type, not turned into a write error.
    // The threads have to be finished by then, since they work on a picture owned by the caller.
    EXPECT_THROW(render::WritePng(image, {}, throwing, {}, 2), std::runtime_error);
}

// Rows of the kinds these pictures are made of: dots, a thick bar running on from the
// row above, a background colour, a colour ramp. Lengths past the 16-byte steps of the sums,
// with a tail.
struct RowCase {
    const char* name;
    // Also how far back Sub looks for the byte it subtracts.
    std::size_t bytesPerPixel;
    // Both are unfiltered bytes of equal length, without the leading filter byte.
    std::vector<std::uint8_t> previous, row;
    render::PngFilter expected;
};

std::vector<RowCase> RowCases() {
    // 37 pixels make 111 bytes or 222, which is 6 steps of 16 and 15 left over, or 13 steps and 14
    // left over.
    constexpr std::size_t kPixels = 37;
    const auto blank = [](std::size_t bytesPerPixel) {
        return std::vector<std::uint8_t>(kPixels * bytesPerPixel, 0);
    };
    std::vector<RowCase> cases;

    // Three dots side by side, three times: Sub's sum is smaller, yet deflate does better with
    // the dots as they are.
    RowCase dots{"sparse dots", 3, blank(3), blank(3), render::PngFilter::None};
    // Each dot covers three pixels; the row above has one pixel two places to its left, so Up
    // cancels nothing. Reading bytes as signed and adding their sizes, None gives 27, Sub 18 and
    // Up 36, so the smallest sum alone would pick Sub.
    for (std::size_t x : {3u, 17u, 30u}) {
        std::fill_n(dots.row.begin() + 3 * x, 9, 0xFF);
        std::fill_n(dots.previous.begin() + 3 * (x - 2), 3, 0xFF);
    }
    cases.push_back(dots);

    RowCase bar{"a thick bar", 3, blank(3), blank(3), render::PngFilter::Up};
    std::fill(bar.row.begin() + 3 * 5, bar.row.begin() + 3 * 30, 0xFF);
    // With equal rows Up leaves nothing but zeros, while Sub still has the two edges of the bar.
    bar.previous = bar.row;
    cases.push_back(bar);

    RowCase background{"a background colour", 3, blank(3), blank(3), render::PngFilter::Sub};
    // The row above stays black, so Up changes nothing here. Sub leaves zeros after the first
    // pixel, since equal channels lie three bytes apart.
    for (std::size_t x = 0; x < kPixels; ++x) {
        background.row[3 * x] = 0x20;
        background.row[3 * x + 1] = 0x30;
        background.row[3 * x + 2] = 0x40;
    }
    cases.push_back(background);

    // 16-bit samples rising by 0x0305 a pixel: constant six bytes apart, not three.
    RowCase ramp{"a 16-bit ramp", 6, blank(6), blank(6), render::PngFilter::Sub};
    for (std::size_t i = 0; i < ramp.row.size(); i += 2) {
        // i counts bytes, so i / 6 is the pixel and i % 6 is 0, 2 or 4 for the channel. The low
        // byte reaches at most 36 * 5 + 0x44 = 248, so it never carries, and Sub gives exactly 3
        // and 5 after the first pixel.
        const auto sample = static_cast<std::uint16_t>(0x0305 * (i / 6) + 0x1111 * (i % 6));
        ramp.row[i] = static_cast<std::uint8_t>(sample >> 8);
        ramp.row[i + 1] = static_cast<std::uint8_t>(sample);
        // Unrelated values in the high bytes above keep Up from looking good.
        ramp.previous[i] = static_cast<std::uint8_t>(i * 89);
    }
    cases.push_back(ramp);
    return cases;
}

TEST(PngRowFilter, ChoosesTheFilterThatSuitsTheRow) {
    for (const RowCase& c : RowCases()) {
        EXPECT_EQ(
            render::ChoosePngFilter(c.row.data(), c.previous.data(), c.row.size(), c.bytesPerPixel),
            c.expected)
            << c.name;
    }
}

// Each filter against the way the PNG format undoes it, on rows shorter and longer than the
// 16-byte steps, at both pixel sizes.
TEST(PngRowFilter, ReadersUndoEveryFilter) {
    std::uint32_t state = 99;
    // The state is captured by reference and runs on between calls, so the row and the one above
    // differ. The top byte is used because the low bits of such a generator repeat soon.
    const auto noise = [&state](std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(state >> 24);
        }
        return bytes;
    };
    for (const render::PngFilter filter :
         {render::PngFilter::None, render::PngFilter::Sub, render::PngFilter::Up}) {
        for (const std::size_t bytesPerPixel : {std::size_t{3}, std::size_t{6}}) {
            for (const std::size_t pixels : {std::size_t{1}, std::size_t{5}, std::size_t{41}}) {
                const std::size_t size = pixels * bytesPerPixel;
                const std::vector<std::uint8_t> previous = noise(size);
                const std::vector<std::uint8_t> row = noise(size);
                std::vector<std::uint8_t> stored(size + 1);
                render::FilterPngRow(filter, row.data(), previous.data(), size, bytesPerPixel,
                                     stored.data());
                ASSERT_EQ(stored[0], static_cast<std::uint8_t>(filter));
                std::vector<std::uint8_t> undone(size);
                for (std::size_t i = 0; i < size; ++i) {
                    // Undoing Sub needs the byte already restored, not the stored one, and the
                    // first pixel has nothing to its left and uses 0.
                    const std::uint8_t left = i >= bytesPerPixel ? undone[i - bytesPerPixel] : 0;
                    const std::uint8_t predicted = filter == render::PngFilter::Sub  ? left
                                                   : filter == render::PngFilter::Up ? previous[i]
                                                                                     : 0;
                    // Sums wrap at 256: for a byte 0x05 after 0xFA, the stored difference is 0x0B,
                    // and 0xFA + 0x0B = 0x105 is cut back to 0x05.
                    undone[i] = static_cast<std::uint8_t>(stored[i + 1] + predicted);
                }
                EXPECT_TRUE(undone == row) << "filter " << int(filter) << ", " << bytesPerPixel
                                           << " bytes a pixel, " << pixels << " pixels";
            }
        }
    }
}

// Whole pictures made of those rows, through libpng, at both depths.
TEST(PngRowFilter, PicturesOfEveryRowKindDecodeToTheSamePixels) {
    // Five rows for each of the four cases in RowCases; another case there needs more rows here.
    gfx::Bitmap image(37, 4 * 5);
    DeepImage deep(37, 4 * 5);
    const std::vector<RowCase> cases = RowCases();
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const RowCase& c = cases[k];
        for (std::int32_t y = 0; y < 5; ++y) {
            // Even rows take the case's upper row and odd ones its own, so each case's row follows
            // the neighbour it was designed for. Case 2 with y = 3 lands in picture row 13.
            const std::vector<std::uint8_t>& bytes = y % 2 == 0 ? c.previous : c.row;
            const auto row = static_cast<std::int32_t>(5 * k) + y;
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                const std::size_t at = static_cast<std::size_t>(x) * c.bytesPerPixel;
                // For the 16-bit case this takes the first three of the pixel's six bytes; they
                // need only be some colour that survives the round trip.
                image.Row(row)[x] = static_cast<std::uint32_t>(bytes[at] << 16 |
                                                               bytes[at + 1] << 8 | bytes[at + 2]);
            }
            // The second condition works as an if around the loop: only the 16-bit case, in rows
            // 15 to 19, sets deep samples.
            for (std::size_t i = 0; i < bytes.size() && c.bytesPerPixel == 6; i += 2) {
                deep.Row(row)[i / 2] = static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]);
            }
        }
    }
    const std::vector<std::uint8_t> file = render::EncodePng(image, {});
    EXPECT_TRUE(SameImage(image, render::DecodePng(file.data(), file.size())));
    EXPECT_TRUE(ReadRawPng(render::EncodePng(deep, {})).samples == deep.samples);
}

}  // namespace
