// The SVG settings reader (--from) on any bytes: it returns texts or raises ESvgError, in time
// linear in the input (libFuzzer's -timeout catches a slow case), and texts it returns come
// back the same from an SVG the writer makes of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "render/pictures/svg_reader.h"
#include "render/pictures/svg_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<render::PngText> texts;
    try {
        texts = render::ReadSvgTexts(bytes);
    } catch (const render::ESvgError&) {
        return 0;
    }
    std::string again;
    try {
        render::SvgWriter writer(render::SvgPicture{}, texts,
                                 [&again](const void* block, std::size_t length) {
                                     again.append(static_cast<const char*>(block), length);
                                     return true;
                                 });
        writer.Finish();
    } catch (const render::ESvgError&) {
        return 0;  // a control character XML cannot carry: nothing to compare
    }
    if (render::ReadSvgTexts(again) != texts) {
        std::fprintf(stderr, "svg_texts_fuzz: %zu texts differ once written again\n", texts.size());
        std::abort();
    }
    return 0;
}
