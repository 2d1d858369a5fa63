// The PNG settings reader (--from) on any bytes: it returns texts or raises EPngError, never
// anything else, and texts it returns come back the same from a PNG the writer makes of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gfx/bitmap.h"
#include "render/png/png_reader.h"
#include "render/png/png_writer.h"
#include "rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<render::PngText> texts;
    try {
        texts = render::ReadPngTexts(data, size);
    } catch (const render::EPngError&) {
        return 0;
    }
    std::vector<std::uint8_t> again;
    try {
        again = render::EncodePng(gfx::Bitmap(1, 1), texts, 1);
    } catch (const render::EPngError&) {
        return 0;  // a keyword the writer does not take: nothing to compare
    }
    if (render::ReadPngTexts(again.data(), again.size()) != texts) {
        std::fprintf(stderr, "png_texts_fuzz: %zu texts differ once written again\n", texts.size());
        std::abort();
    }
    return 0;
}
