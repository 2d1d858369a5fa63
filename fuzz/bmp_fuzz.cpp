// The bitmap writer on images of any small size and content: the file's sizes and offsets
// agree with each other and with its length, the pixels read back bottom row first, the
// file written through a sink equals the one built in memory, and a sink that refuses a
// block ends the writing with "Stream write error" after exactly the blocks before it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "gfx/bitmap.h"
#include "render/pictures/bmp_writer.h"
#include "rtl/exceptions.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Aborting makes libFuzzer keep the input that led here as a crash.
[[noreturn]] void Fail(const char* what, const gfx::Bitmap& image) {
    std::fprintf(stderr, "bmp_fuzz: %s (image %d x %d)\n", what, image.Width(), image.Height());
    std::abort();
}

// Goes from the highest byte down, so the first byte in the file ends up lowest: 36 00 00 00 (hex)
// reads as 54. `size` is at most 4, or the first bytes shifted in would fall out of the result.
std::uint32_t Le(const Bytes& file, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | file[at + i];
    }
    return value;
}

void CheckHeaders(const Bytes& file, const gfx::Bitmap& image) {
    // The length is tested first, because the reads below index up to byte 53 without a check of
    // their own.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        Fail("no BM file header", image);
    }
    const auto width = static_cast<std::uint32_t>(image.Width());
    const auto height = static_cast<std::uint32_t>(image.Height());
    // Four bytes a pixel leave no row padding to count. The largest image, 64 x 64, gives 16384.
    const std::uint32_t sizeImage = 4 * width * height;
    struct Field {
        std::size_t at, size;
        std::uint32_t expected;
        const char* name;
    };
    // With the two letters above, these fields cover all 54 header bytes without a gap.
    const Field fields[] = {
        {2, 4, static_cast<std::uint32_t>(file.size()), "bfSize is not the file's length"},
        {6, 4, 0, "reserved words not 0"},
        {10, 4, 54, "bfOffBits not 54"},
        {14, 4, 40, "biSize not 40"},
        {18, 4, width, "biWidth"},
        {22, 4, height, "biHeight"},
        {26, 2, 1, "biPlanes"},
        {28, 2, 32, "biBitCount"},
        {30, 4, 0, "biCompression"},
        {34, 4, sizeImage, "biSizeImage is not rows times height"},
        {38, 16, 0, "resolution or colour counts not 0"},
    };
    for (const Field& f : fields) {
        // Le holds four bytes at most, so the 16-byte field is compared as four words, of which
        // only the first is held against `expected` and the rest against 0. A 2-byte field takes
        // one round of size 2.
        for (std::size_t i = 0; i < f.size; i += 4) {
            const std::size_t size = f.size - i < 4 ? f.size - i : 4;
            if (Le(file, f.at + i, size) != (i == 0 ? f.expected : 0)) {
                Fail(f.name, image);
            }
        }
    }
    // CheckPixels relies on this length when it indexes the file.
    if (file.size() != 54 + std::size_t{sizeImage}) {
        Fail("file length is not the headers plus biSizeImage", image);
    }
}

void CheckPixels(const Bytes& file, const gfx::Bitmap& image) {
    // `at` runs on across rows. In a 2 x 2 image, bytes 54 and 58 start the two pixels of row 1,
    // and 62 starts row 0.
    std::size_t at = 54;
    for (std::int32_t y = image.Height() - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.Width(); ++x, at += 4) {
            const std::uint32_t word = image.Row(y)[x];
            // The word 0xAABBCCDD must appear as DD CC BB 00.
            const std::uint8_t bgr0[] = {static_cast<std::uint8_t>(word),
                                         static_cast<std::uint8_t>(word >> 8),
                                         static_cast<std::uint8_t>(word >> 16), 0};
            for (std::size_t i = 0; i < 4; ++i) {
                if (file[at + i] != bgr0[i]) {
                    Fail("pixel does not read back", image);
                }
            }
        }
    }
}

// `refuse` is how many blocks the sink takes before it says no. At 3 a correct writer is never
// refused, while a fourth block would be, and the resulting error fails the check.
void CheckSinkWrites(const Bytes& file, const gfx::Bitmap& image, int refuse) {
    Bytes written;
    std::vector<std::size_t> blocks;
    bool threw = false;
    try {
        render::WriteBmp(image, [&](const void* data, std::size_t size) {
            if (static_cast<int>(blocks.size()) == refuse) {
                return false;
            }
            blocks.push_back(size);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            written.insert(written.end(), bytes, bytes + size);
            return true;
        });
    } catch (const rtl::EWriteError& e) {
        threw = std::string_view(e.what()) == "Stream write error";
    }
    // With `refuse` 1, the file header is taken, the info header is refused, and exactly one block
    // and an error are expected.
    const std::size_t expectedBlocks = refuse < 3 ? static_cast<std::size_t>(refuse) : 3;
    if (threw != (refuse < 3) || blocks.size() != expectedBlocks) {
        Fail("refused block not reported as the rules say", image);
    }
    // The subtraction cannot wrap, since CheckHeaders has already required 54 bytes. For an image
    // without pixels the third block is still expected, with size 0.
    const std::size_t sizes[] = {14, 40, file.size() - 54};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i] != sizes[i]) {
            Fail("blocks are not file header, info header, pixels", image);
        }
    }
    // After a refusal this compares only the beginning of the file. The block sizes checked above
    // keep `written` from being longer than `file`.
    if (!std::equal(written.begin(), written.end(), file.begin())) {
        Fail("sink bytes differ from the file in memory", image);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Zero and negative sizes are tried too; from here on the checks go by the size the bitmap
    // itself reports.
    const auto width = in.ConsumeIntegralInRange<std::int32_t>(-2, 64);
    const auto height = in.ConsumeIntegralInRange<std::int32_t>(-2, 64);
    const int refuse = in.ConsumeIntegralInRange(0, 3);
    gfx::Bitmap image(width, height);
    // Whole words, the top byte included: the file must carry 0 there whatever the image holds.
    const std::size_t count = static_cast<std::size_t>(image.Width()) * image.Height();
    // When the input runs out, the remaining pixels stay as the bitmap was constructed.
    for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        image.Data()[i] = in.ConsumeIntegral<std::uint32_t>();
    }
    const Bytes file = render::EncodeBmp(image);
    // The headers come first: the two checks after it count on the length it has established.
    CheckHeaders(file, image);
    CheckPixels(file, image);
    CheckSinkWrites(file, image, refuse);
    return 0;
}
