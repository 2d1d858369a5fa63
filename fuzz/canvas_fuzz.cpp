// The canvas under any sequence of pens, moves, lines, pixels and fills with coordinates
// anywhere in the 32-bit range, on small images. AddressSanitizer catches a write outside the
// pixel buffer; the checks below catch a wrong pixel inside it:
//  - every line, drawn alone on a blank image, sets exactly the pixels that the drawing rules
//    give (decided pixel by pixel, no clipping involved);
//  - where the line is short enough, those pixels also equal the ones the same line sets
//    when it is drawn unclipped on a larger image and moved back;
//  - on the running image a line changes exactly those pixels, a pixel or a fill exactly its
//    clipped area.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"
#include "gfx/colour.h"
#include "line_oracle.h"

namespace {

constexpr std::int32_t kMaxSide = 40;
constexpr int kMaxOperations = 48;
// The unclipped comparison draws on an image of at most this many pixels.
constexpr std::int64_t kMaxReferencePixels = std::int64_t{1} << 18;
// A pixel that no operation of the tests writes: the blank image's colour for the lone line.
constexpr std::uint32_t kBlank = 0x00123456;

[[noreturn]] void Fail(const char* what, gfx::Point from, gfx::Point to, std::int32_t width,
                       std::int64_t x, std::int64_t y) {
    std::fprintf(stderr,
                 "canvas_fuzz: %s\n  line (%d, %d) - (%d, %d), pen width %d, at pixel (%lld, "
                 "%lld)\n",
                 what, from.x, from.y, to.x, to.y, width, static_cast<long long>(x),
                 static_cast<long long>(y));
    std::abort();
}

std::int32_t Coordinate(FuzzedDataProvider& in) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            return in.ConsumeIntegralInRange<std::int32_t>(-3 * kMaxSide, 4 * kMaxSide);
        case 1:
            return in.ConsumeIntegralInRange<std::int32_t>(-70000, 70000);
        case 2:
            return kMin + in.ConsumeIntegralInRange<std::int32_t>(0, 300);
        case 3:
            return kMax - in.ConsumeIntegralInRange<std::int32_t>(0, 300);
        default:
            return in.ConsumeIntegral<std::int32_t>();
    }
}

std::int32_t PenWidth(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange<std::int32_t>(-3, 9);
        case 1:
            return in.ConsumeIntegralInRange<std::int32_t>(0, 400);
        case 2:
            return std::numeric_limits<std::int32_t>::max() -
                   in.ConsumeIntegralInRange<std::int32_t>(0, 300);
        default:
            return in.ConsumeIntegral<std::int32_t>();
    }
}

gfx::Colour AnyColour(FuzzedDataProvider& in) {
    return gfx::Colour{in.ConsumeIntegral<std::uint32_t>() & 0xFFFFFF};
}

bool RuleCovers(gfx::Point from, gfx::Point to, std::int32_t width, std::int64_t x,
                std::int64_t y) {
    return test_support::LineCovers({from.x, from.y}, {to.x, to.y}, width, x, y);
}

// The line drawn alone on a blank image of the same size.
gfx::Bitmap LoneLine(const gfx::Bitmap& like, gfx::Point from, gfx::Point to, std::int32_t width,
                     std::uint32_t pixel) {
    gfx::Bitmap lone(like.Width(), like.Height());
    std::fill(lone.Data(), lone.Data() + lone.Width() * std::int64_t{lone.Height()}, kBlank);
    gfx::Canvas canvas(lone);
    canvas.SetPenWidth(width);
    canvas.SetPenColour(gfx::ColourOf(pixel));
    canvas.MoveTo(from.x, from.y);
    canvas.LineTo(to.x, to.y);
    return lone;
}

void CheckAgainstRule(const gfx::Bitmap& lone, gfx::Point from, gfx::Point to, std::int32_t width,
                      std::uint32_t pixel) {
    for (std::int32_t y = 0; y < lone.Height(); ++y) {
        for (std::int32_t x = 0; x < lone.Width(); ++x) {
            const bool set = lone.Row(y)[x] == pixel;
            if (!set && lone.Row(y)[x] != kBlank) {
                Fail("a pixel got a colour that is neither the pen's nor the old one", from, to,
                     width, x, y);
            }
            if (set != RuleCovers(from, to, width, x, y)) {
                Fail(set ? "pixel set that the line does not cover"
                         : "pixel the line covers was left out",
                     from, to, width, x, y);
            }
        }
    }
}

// Draws the line with both ends inside a larger image (the unclipped paths) and compares the
// window of it that the small image shows.
void CheckAgainstUnclipped(const gfx::Bitmap& lone, gfx::Point from, gfx::Point to,
                           std::int32_t width, std::uint32_t pixel) {
    const std::int64_t margin = std::max(width, 1) / 2 + 2;
    const std::int64_t left = std::min(from.x, to.x) - margin,
                       top = std::min(from.y, to.y) - margin;
    const std::int64_t w = std::max(from.x, to.x) + margin + 1 - left;
    const std::int64_t h = std::max(from.y, to.y) + margin + 1 - top;
    if (w > kMaxReferencePixels || h > kMaxReferencePixels || w * h > kMaxReferencePixels) {
        return;
    }
    gfx::Bitmap large(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    std::fill(large.Data(), large.Data() + w * h, kBlank);
    gfx::Canvas canvas(large);
    canvas.SetPenWidth(width);
    canvas.SetPenColour(gfx::ColourOf(pixel));
    canvas.MoveTo(static_cast<std::int32_t>(from.x - left),
                  static_cast<std::int32_t>(from.y - top));
    canvas.LineTo(static_cast<std::int32_t>(to.x - left), static_cast<std::int32_t>(to.y - top));
    for (std::int32_t y = 0; y < lone.Height(); ++y) {
        for (std::int32_t x = 0; x < lone.Width(); ++x) {
            const std::int64_t lx = x - left, ly = y - top;
            const bool unclipped =
                large.Contains(lx, ly) && large.Row(static_cast<std::int32_t>(ly))[lx] == pixel;
            if ((lone.Row(y)[x] == pixel) != unclipped) {
                Fail("clipped line differs from the unclipped one", from, to, width, x, y);
            }
        }
    }
}

class Session {
  public:
    Session(std::int32_t width, std::int32_t height)
        : image_(width, height), canvas_(image_), before_(image_) {}

    void Run(FuzzedDataProvider& in) {
        for (int i = 0; i < kMaxOperations && in.remaining_bytes() > 0; ++i) {
            before_ = image_;
            switch (in.ConsumeIntegralInRange(0, 4)) {
                case 0:
                    Move(in);
                    break;
                case 1:
                    Pen(in);
                    break;
                case 2:
                    Line(in);
                    break;
                case 3:
                    Pixel(in);
                    break;
                default:
                    Fill(in);
                    break;
            }
        }
    }

  private:
    void Move(FuzzedDataProvider& in) {
        const gfx::Point p{Coordinate(in), Coordinate(in)};
        canvas_.MoveTo(p.x, p.y);
        if (!(canvas_.PenPos() == p)) {
            Fail("MoveTo did not move the pen", p, p, canvas_.PenWidth(), 0, 0);
        }
    }

    void Pen(FuzzedDataProvider& in) {
        const std::int32_t old = canvas_.PenWidth(), width = PenWidth(in);
        canvas_.SetPenWidth(width);
        if (canvas_.PenWidth() != (width < 0 ? old : width)) {
            Fail("pen width not kept as the rules say", {}, {}, width, 0, 0);
        }
        canvas_.SetPenColour(AnyColour(in));
    }

    void Line(FuzzedDataProvider& in) {
        const gfx::Point from = canvas_.PenPos(), to{Coordinate(in), Coordinate(in)};
        const std::int32_t width = canvas_.PenWidth();
        const std::uint32_t pixel = gfx::PixelOf(canvas_.PenColour());
        canvas_.LineTo(to.x, to.y);
        if (!(canvas_.PenPos() == to)) {
            Fail("LineTo did not leave the pen at its end", from, to, width, 0, 0);
        }
        if (pixel == kBlank) {
            return;
        }
        const gfx::Bitmap lone = LoneLine(image_, from, to, width, pixel);
        CheckAgainstRule(lone, from, to, width, pixel);
        CheckAgainstUnclipped(lone, from, to, width, pixel);
        ExpectChanged([&](std::int32_t x, std::int32_t y) { return lone.Row(y)[x] == pixel; },
                      pixel, "line changed the running image unlike the lone line");
    }

    void Pixel(FuzzedDataProvider& in) {
        const std::int32_t px = Coordinate(in), py = Coordinate(in);
        const gfx::Colour colour = AnyColour(in);
        canvas_.SetPixel(px, py, colour);
        ExpectChanged([&](std::int32_t x, std::int32_t y) { return x == px && y == py; },
                      gfx::PixelOf(colour), "SetPixel changed the wrong pixels");
    }

    void Fill(FuzzedDataProvider& in) {
        const gfx::Rect r{Coordinate(in), Coordinate(in), Coordinate(in), Coordinate(in)};
        canvas_.SetBrushColour(AnyColour(in));
        canvas_.FillRect(r);
        ExpectChanged(
            [&](std::int32_t x, std::int32_t y) {
                return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            },
            gfx::PixelOf(canvas_.BrushColour()), "FillRect changed the wrong pixels");
    }

    // Every pixel is `pixel` where `covered`, and as it was before elsewhere.
    template <class Covered>
    void ExpectChanged(Covered covered, std::uint32_t pixel, const char* what) const {
        for (std::int32_t y = 0; y < image_.Height(); ++y) {
            for (std::int32_t x = 0; x < image_.Width(); ++x) {
                const std::uint32_t expected = covered(x, y) ? pixel : before_.Row(y)[x];
                if (image_.Row(y)[x] != expected) {
                    Fail(what, canvas_.PenPos(), canvas_.PenPos(), canvas_.PenWidth(), x, y);
                }
            }
        }
    }

    gfx::Bitmap image_;
    gfx::Canvas canvas_;
    gfx::Bitmap before_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    // Zero and negative sizes too: an empty image must take every operation.
    const auto width = in.ConsumeIntegralInRange<std::int32_t>(-1, kMaxSide);
    const auto height = in.ConsumeIntegralInRange<std::int32_t>(-1, kMaxSide);
    Session session(width, height);
    session.Run(in);
    return 0;
}
