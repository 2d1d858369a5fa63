// Writes what the program shows and saves after one render with the fields as the main window
// starts with them, computed by the render core alone: the same image as a 32-bit BMP (what
// Render to File must write, byte for byte) and as a binary PPM (what the view window must
// show, pixel for pixel, in a screenshot).
//   quivvel_e2e_reference OUT.bmp OUT.ppm
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "files/file_output.h"
#include "gfx/bitmap.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "rtl/conversions.h"

namespace {

// The view window's client size.
constexpr std::int32_t kViewWidth = 640;
constexpr std::int32_t kViewHeight = 480;

gfx::Bitmap RenderDefaults() {
    render::WorkingValues values;
    values.WorkingParams = render::DefaultParams;
    const render::FieldTexts texts = render::CreationFieldTexts(values);
    const render::ReadOutcome read =
        render::ReadRenderInputs(texts, rtl::DecimalSeparator(), values);
    if (!read.AllRead()) {
        throw std::runtime_error("the starting fields do not read: " + read.message);
    }
    const render::RenderResult result = render::Render(render::MakeRenderRequest(
        values, render::ControlSettings{}, true, kViewWidth, kViewHeight));
    if (result.failure) {
        render::Raise(*result.failure);
    }
    return result.image;
}

void WritePpm(const std::string& name, const gfx::Bitmap& image) {
    render::WriteFileSafely(name, [&](render::ByteSink& sink) {
        const std::string header = "P6\n" + std::to_string(image.Width()) + " " +
                                   std::to_string(image.Height()) + "\n255\n";
        std::string pixels;
        pixels.reserve(static_cast<std::size_t>(image.Width()) * image.Height() * 3);
        for (std::int32_t y = 0; y < image.Height(); ++y) {
            for (std::int32_t x = 0; x < image.Width(); ++x) {
                const gfx::PixelWord p = image.Row(y)[x];  // 0x00RRGGBB
                pixels += static_cast<char>(p >> 16);
                pixels += static_cast<char>(p >> 8);
                pixels += static_cast<char>(p);
            }
        }
        if (!sink(header.data(), header.size()) || !sink(pixels.data(), pixels.size())) {
            throw std::runtime_error("short write");
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT.bmp OUT.ppm\n", argv[0]);
        return 2;
    }
    try {
        const gfx::Bitmap image = RenderDefaults();
        render::WriteFileSafely(argv[1],
                                [&](render::ByteSink& sink) { render::WriteBmp(image, sink); });
        WritePpm(argv[2], image);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
