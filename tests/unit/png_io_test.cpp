#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "bitmap_checks.h"
#include "image_assertions.h"
#include "render/png_reader.h"
#include "render/png_writer.h"
#include "rtl/exceptions.h"
#include "windows_render.h"

namespace {

using test_support::LopsidedImage;
using test_support::SameImage;

using render::PngText;

// Noise that no compressor can shrink much.
gfx::Bitmap NoiseImage(std::int32_t width, std::int32_t height) {
    gfx::Bitmap image(width, height);
    std::uint32_t state = 12345;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.Row(y)[x] = state >> 8;
        }
    }
    return image;
}

TEST(PngWriter, DecodesToTheSamePixels) {
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{640, 3}}) {
        const gfx::Bitmap image = LopsidedImage(w, h);
        const std::vector<std::uint8_t> file = render::EncodePng(image, {});
        const gfx::Bitmap back = render::DecodePng(file.data(), file.size());
        EXPECT_TRUE(SameImage(image, back)) << w << "x" << h;
    }
}

TEST(PngWriter, TextsComeBackExactlyAndInOrder) {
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
    ASSERT_GE(blocks.size(), 3u);
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_GE(blocks[i], 32u * 1024) << "block " << i;
    }
    for (std::size_t refused : {std::size_t{0}, std::size_t{1}, blocks.size() - 1}) {
        std::size_t calls = 0;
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
    EXPECT_THROW(render::WritePng(image, {}, sink, [&asked] { return ++asked < 50; }),
                 rtl::EWriteError);
    EXPECT_EQ(asked, 50);
    EXPECT_LT(written, render::EncodePng(image, {}).size() / 2) << "it went on writing";
    asked = 0;
    render::WritePng(image, {}, sink, [&asked] { return ++asked > 0; });
    EXPECT_EQ(asked, 200);
}

TEST(PngWriter, WhatLibpngCannotStoreIsAnEPngError) {
    const gfx::Bitmap image = LopsidedImage(2, 2);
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
    EXPECT_THROW(render::ReadPngTexts(file.data(), 20), render::EPngError);
    // Cut inside the image data: the texts before it still read, the pixels do not.
    const std::size_t cut = file.size() - 40;
    EXPECT_EQ(render::ReadPngTexts(file.data(), cut).size(), 1u);
    EXPECT_THROW(render::DecodePng(file.data(), cut), render::EPngError);
    std::vector<std::uint8_t> flipped = file;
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

}  // namespace
