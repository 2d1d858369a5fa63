// Memory the system zeroes: every block comes back zero, also where the heap or the kernel
// hands out memory that held something before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/zeroed_memory.h"

namespace {

TEST(ZeroedMemory, EveryBlockIsZeroAlsoWhereMemoryIsReused) {
    // From the heap and from the kernel, each written over, freed and asked for again.
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4096}, std::size_t{5} << 20}) {
        SCOPED_TRACE(bytes);
        for (int round = 0; round < 3; ++round) {
            auto* block = static_cast<unsigned char*>(gfx::AllocateZeroed(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
            std::memset(block, 0xA5, bytes);
            gfx::FreeZeroed(block, bytes);
        }
    }
}

TEST(ZeroedMemory, ContainersOfAGivenSizeStartZeroAndCopy) {
    using Counters = std::vector<std::uint32_t, gfx::ZeroedAllocator<std::uint32_t>>;
    for (const std::size_t size : {std::size_t{100}, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        Counters dirty(size);
        std::fill(dirty.begin(), dirty.end(), 7u);
        dirty = Counters();
        Counters counters(size);
        EXPECT_EQ(std::count(counters.begin(), counters.end(), 0u),
                  static_cast<std::ptrdiff_t>(size));
        counters[size / 2] = 9;
        const Counters copy = counters;
        EXPECT_EQ(copy, counters);
    }
}

TEST(ZeroedMemory, ABitmapIsBlackAndTakesOverPixelsOfItsSize) {
    const gfx::Bitmap image(1500, 1200);  // from the kernel
    EXPECT_TRUE(std::all_of(image.Data(), image.Data() + 1500 * 1200,
                            [](gfx::PixelWord w) { return w == 0; }));
    gfx::Bitmap::Pixels pixels(6, 0x123456u);
    const gfx::Bitmap taken(3, 2, std::move(pixels));
    EXPECT_EQ(taken.Row(1)[2], 0x123456u);
    EXPECT_TRUE(gfx::Bitmap(4, 2, gfx::Bitmap::Pixels(6)).Empty());
}

}  // namespace
