// The pictures tests expect: the main window's own render of some fields and controls, run
// through the core as RenderAttractor runs it, and small images that show a flip, a mirror, a
// swapped channel or a wrong row length.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "render/engine/read_inputs.h"

namespace test_support {

// What the main window's fields hold when it is created, with "." as the decimal separator,
// written out here rather than produced by the code under test.
render::FieldTexts InitialFieldTexts();

// The render of these fields and controls into a view of the given size: the reading with
// `decimalSeparator`, the request, the render. The image as far as it was drawn: blank after
// a field that did not convert, partial after a failing step. Nothing when the render made no
// image (a value too large to store, or an overflowing pixel scale).
std::optional<gfx::Bitmap> WindowsRender(const render::FieldTexts& fields,
                                         const render::ControlSettings& controls = {},
                                         char decimalSeparator = '.', std::int32_t width = 640,
                                         std::int32_t height = 480);

// The same as a bitmap file, as Save writes it; empty unless every field was read and every
// step completed, so that no file a failed render wrote can match it.
std::vector<std::uint8_t> CompletedRenderFile(const render::FieldTexts& fields,
                                              const render::ControlSettings& controls = {},
                                              char decimalSeparator = '.');

// Odd sides, every pixel different and red distinct from blue; `tint` (xor-ed in) makes
// images of the same size differ.
gfx::Bitmap LopsidedImage(std::int32_t width, std::int32_t height, gfx::Colour tint = gfx::kBlack);

// Every byte of the file; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file);

}  // namespace test_support
