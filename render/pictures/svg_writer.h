// The picture as an SVG file: the render's background, its drawn path as strokes (or its lit
// pixels as squares) and the settings it was made with, written while the render runs from
// its step batches. Opened beside the raster picture, the strokes overlay its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "files/byte_sink.h"
#include "gfx/colour.h"
#include "render/engine/render.h"
#include "render/engine/step_batch.h"
#include "render/pictures/png_text.h"
#include "render/pictures/svg_format.h"

namespace render {

// What the picture looks like, as the render draws it.
struct SvgPicture {
    std::int32_t width = 640;
    std::int32_t height = 480;
    DrawType type = DrawType::Dots;  // Dots or Line
    std::int32_t thickness = 1;      // the pen width; below 2 the line is one pixel wide
    gfx::Colour foreground = gfx::kWhite;
    gfx::Colour background = gfx::kBlack;
};

SvgPicture SvgPictureOf(const RenderRequest& request) noexcept;

// The most points one <path> element holds. libxml2, behind most SVG readers, refuses an
// attribute longer than 10 MB unless told otherwise, so a long path is split over elements.
inline constexpr std::size_t kSvgPointsPerPath = 4096;

// Writes
//   <svg xmlns="http://www.w3.org/2000/svg" width="W" height="H" viewBox="0 0 W H">
//   <metadata> with the texts as <quivvel:text key="..." text="..."/> elements (see
//   ReadSvgTexts; each byte is the Latin-1 character it is in a PNG's text chunks, and comes
//   back as the same byte), a rect of the background over the whole picture, then
// - for lines, the drawn path as stroked paths: the foreground colour, the pen's width (at
//   least 1), round caps and joins. Coordinates are those of the pixels the raster line is
//   centred on: pixel centres (x + 0.5) for odd widths, pixel corners for even ones. Repeated
//   positions and exactly collinear runs are merged, so no vertex moves; the parts of the path
//   farther outside the picture than its width are left out, the path split there and the
//   segments crossing that border cut at it (to 1/100 of a pixel).
// - for dots, one 1×1 square per lit pixel, filled with the foreground colour.
// The steps feed it batch by batch; a dots picture keeps one bit per pixel of the picture,
// a line picture nothing that grows with the steps. Bytes go to the sink in blocks of about
// 1 MiB.
class SvgWriter {
  public:
    // Throws ESvgError when a text holds a control character other than tab, newline and
    // carriage return (XML cannot carry them), std::invalid_argument for a density picture.
    SvgWriter(const SvgPicture& picture, const std::vector<PngText>& texts, ByteSink sink);
    ~SvgWriter();
    SvgWriter(SvgWriter&&) noexcept;
    SvgWriter& operator=(SvgWriter&&) noexcept;

    // Throws EWriteError "Stream write error" when the sink refuses a block, and
    // std::invalid_argument for batches out of order.
    void Add(const StepBatch& batch);
    // Ends the path and the file and hands the last block to the sink.
    void Finish();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace render
