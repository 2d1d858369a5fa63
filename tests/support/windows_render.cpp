/*
 * Runs field texts through reading, request and render, and hands tests either the image or the
 * encoded file. RenderFields does the shared work and reports two things separately: whether every
 * field was read, and what was drawn. WindowsRender needs only the second, while
 * CompletedRenderFile insists on both and on a completed status. LopsidedImage and FileBytes stand
 * alone and supply a patterned image and a file's contents.
 */
#include "windows_render.h"

#include <fstream>
#include <iterator>

#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "rtl/exceptions.h"

namespace test_support {

render::FieldTexts InitialFieldTexts() {
    // The texts are positional and must follow the member order of FieldTexts.
    return {"10", "28", "2.66666666666667", "10000", "1", "0", "0"};
}

namespace {

struct Rendered {
    bool allRead = false;
    std::optional<render::RenderResult> result;
};

Rendered RenderFields(const render::FieldTexts& fields, const render::ControlSettings& controls,
                      char decimalSeparator, std::int32_t width, std::int32_t height) {
    Rendered rendered;
    render::WorkingValues values{render::DefaultParams, 1.0, 0, 0};
    const render::ReadOutcome read = render::ReadRenderInputs(fields, decimalSeparator, values);
    if (read.status == render::ReadOutcome::Status::TooLarge) {
        return rendered;
    }
    // Set before the render so that it is kept when EOverflow leaves the result empty.
    rendered.allRead = read.AllRead();
    try {
        rendered.result = render::Render(
            render::MakeRenderRequest(values, controls, rendered.allRead, width, height));
    } catch (const rtl::EOverflow&) {
    }
    return rendered;
}

}  // namespace

std::optional<gfx::Bitmap> WindowsRender(const render::FieldTexts& fields,
                                         const render::ControlSettings& controls,
                                         char decimalSeparator, std::int32_t width,
                                         std::int32_t height) {
    Rendered rendered = RenderFields(fields, controls, decimalSeparator, width, height);
    if (!rendered.result) {
        return std::nullopt;
    }
    return std::move(rendered.result->image);
}

std::vector<std::uint8_t> CompletedRenderFile(const render::FieldTexts& fields,
                                              const render::ControlSettings& controls,
                                              char decimalSeparator) {
    // The size equals WindowsRender's default, so the two show the same view of the same fields.
    const Rendered rendered = RenderFields(fields, controls, decimalSeparator, 640, 480);
    if (!rendered.allRead || !rendered.result ||
        rendered.result->status != render::RenderResult::Status::Completed) {
        return {};
    }
    return render::EncodeBmp(rendered.result->image);
}

gfx::Bitmap LopsidedImage(std::int32_t width, std::int32_t height, gfx::Colour tint) {
    gfx::Bitmap image(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // The casts wrap modulo 256. Before the tint, pixel (1, 0) passes 7, 0, 254 to RGB and
            // pixel (0, 1) passes 1, 13, 255, so exchanging the axes shows.
            image.Row(y)[x] = gfx::PixelOf(gfx::RGB(static_cast<std::uint8_t>(x * 7 + y),
                                                    static_cast<std::uint8_t>(y * 13),
                                                    static_cast<std::uint8_t>(255 - x))) ^
                              gfx::PixelOf(tint);
        }
    }
    return image;
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An unreadable file and an empty one both give an empty vector.
    if (!in) {
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace test_support
