/*
 * Tests the bitmap's storage, the canvas's fills, pixels and lines, and the exact integer helpers.
 * A drawing test paints ink on a paper-coloured bitmap, gathers the inked pixels into a set and
 * compares that with the expected set. Small hand-worked cases check the canvas and the line
 * oracle alike; the clipping tests then rely on the oracle for thousands of seeded random lines
 * and for coordinates at the 32-bit limits. The last tests compare the wide arithmetic with long
 * multiplication and probe the integer square root around perfect squares.
 */
#include "gfx/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/colour.h"
#include "gfx/exact_int.h"
#include "line_oracle.h"

namespace {

using gfx::Bitmap;
using gfx::Canvas;
using gfx::Colour;
using gfx::Point;
using gfx::Rect;
using gfx::detail::UInt128;
using test_support::PixelSet;

// The limits serve as coordinates, sizes and pen widths. The distance from kMin to kMax is 2^32 -
// 1, which does not fit in 32 bits, so a difference taken in std::int32_t would overflow.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Distinct in every byte, so a swapped channel or a stray write shows.
constexpr Colour kPaper = gfx::RGB(0x10, 0x20, 0x30);
constexpr Colour kInk = gfx::RGB(0xC1, 0xD2, 0xE3);

// The background comes from FillRect itself, so a broken fill makes the line tests fail as well;
// look at the FillRect test first.
Bitmap Paper(std::int32_t width, std::int32_t height) {
    Bitmap bitmap(width, height);
    Canvas canvas(bitmap);
    canvas.SetBrushColour(kPaper);
    canvas.FillRect({0, 0, width, height});
    return bitmap;
}

// The inked pixels; any pixel that is neither ink nor paper fails the test.
PixelSet Inked(const Bitmap& bitmap) {
    // A stray colour is reported without stopping the scan, and that pixel is left out of the set.
    PixelSet inked;
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            const Colour c = bitmap.Pixel(x, y);
            EXPECT_TRUE(c == kInk || c == kPaper) << "stray colour at " << x << "," << y;
            if (c == kInk) {
                inked.insert({x, y});
            }
        }
    }
    return inked;
}

// One line with the given pen on fresh paper; the pen must end at b.
PixelSet DrawLine(std::int32_t width, std::int32_t height, std::int32_t pen, Point a, Point b) {
    // The pen position is checked here for every line, including those that are clipped away or
    // have no length.
    Bitmap bitmap = Paper(width, height);
    Canvas canvas(bitmap);
    canvas.SetPenColour(kInk);
    canvas.SetPenWidth(pen);
    canvas.MoveTo(a.x, a.y);
    canvas.LineTo(b.x, b.y);
    EXPECT_EQ(canvas.PenPos(), b);
    return Inked(bitmap);
}

// Rows of '#' for ink and '.' for anything else, joined by newlines.
std::string Picture(std::int32_t width, std::int32_t height, const PixelSet& inked) {
    std::string text;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            text += inked.contains({x, y}) ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

// The line oracle, restricted to the image.
PixelSet Reference(std::int32_t width, std::int32_t height, std::int32_t pen, Point a, Point b) {
    return test_support::LinePixels(width, height, pen, {a.x, a.y}, {b.x, b.y});
}

// --- Bitmap ---

TEST(BitmapTest, NewImageIsBlack) {
    const Bitmap bitmap(5, 3);
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    // Reads all 5 * 3 pixels through one pointer, so the rows must lie one after another without
    // padding.
    for (std::int32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(bitmap.Data()[i], 0u) << i;
    }
}

TEST(BitmapTest, NonPositiveSizeGivesEmptyImage) {
    // Each side has to be checked by itself: kMin times kMin is positive, so a test of the area
    // alone would let that size through.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {0, 4}, {4, 0}, {-3, 4}, {4, -1}, {kMin, kMin}};
    for (const auto& [w, h] : sizes) {
        const Bitmap bitmap(w, h);
        EXPECT_TRUE(bitmap.Empty()) << w << "x" << h;
        EXPECT_FALSE(bitmap.Contains(0, 0)) << w << "x" << h;
    }
}

TEST(BitmapTest, PixelsAreStoredAsRedGreenBlueWords) {
    Bitmap bitmap(3, 2);
    Canvas canvas(bitmap);
    canvas.SetPixel(2, 1, gfx::RGB(0x01, 0x02, 0x03));
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    EXPECT_EQ(bitmap.Row(1)[2], 0x010203u);
    EXPECT_EQ(bitmap.Pixel(2, 1), gfx::RGB(0x01, 0x02, 0x03));
    EXPECT_EQ(canvas.GetPixel(2, 1), gfx::RGB(0x01, 0x02, 0x03));
}

// --- Brush, pixels and pen ---

struct FillCase {
    Rect rect;
    Rect painted;  // the clipped result; Left == Right for none
};

TEST(CanvasTest, FillRectIncludesLeftTopAndClips) {
    // Right and Bottom are excluded: {6, 4, 7, 5} paints the single pixel (6, 4), and {-3, 0, 0,
    // 5} stops just short of column 0. A reversed rectangle such as {4, 3, 1, 1} paints nothing;
    // its sides are not swapped.
    const FillCase cases[] = {
        {{0, 0, 7, 5}, {0, 0, 7, 5}},     {{1, 1, 3, 4}, {1, 1, 3, 4}},
        {{6, 4, 7, 5}, {6, 4, 7, 5}},     {{-5, -5, 2, 2}, {0, 0, 2, 2}},
        {{5, 3, 100, 100}, {5, 3, 7, 5}}, {{kMin, kMin, kMax, kMax}, {0, 0, 7, 5}},
        {{2, 2, 2, 4}, {0, 0, 0, 0}},     {{2, 2, 4, 2}, {0, 0, 0, 0}},
        {{4, 3, 1, 1}, {0, 0, 0, 0}},     {{7, 0, 9, 5}, {0, 0, 0, 0}},
        {{-3, 0, 0, 5}, {0, 0, 0, 0}},    {{0, 5, 7, kMax}, {0, 0, 0, 0}},
    };
    for (const FillCase& c : cases) {
        Bitmap bitmap = Paper(7, 5);
        Canvas canvas(bitmap);
        canvas.SetBrushColour(kInk);
        canvas.FillRect(c.rect);
        PixelSet expected;
        for (std::int32_t y = c.painted.Top; y < c.painted.Bottom; ++y) {
            for (std::int32_t x = c.painted.Left; x < c.painted.Right; ++x) {
                expected.insert({x, y});
            }
        }
        EXPECT_EQ(Inked(bitmap), expected)
            << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom;
    }
}

TEST(CanvasTest, SetPixelOnlyInsideTheImage) {
    Bitmap bitmap = Paper(7, 5);
    Canvas canvas(bitmap);
    // With rows of 7 pixels back to back, an unchecked (7, 0) would land on (0, 1). The final
    // comparison would show that as extra ink. Reads outside give black, which is neither ink nor
    // paper.
    const Point outside[] = {{-1, 0}, {7, 0}, {0, -1}, {0, 5}, {kMin, kMax}, {kMax, kMin}};
    for (const Point p : outside) {
        canvas.SetPixel(p.x, p.y, kInk);
        EXPECT_EQ(canvas.GetPixel(p.x, p.y), gfx::kBlack);
    }
    canvas.SetPixel(0, 0, kInk);
    canvas.SetPixel(6, 4, kInk);
    EXPECT_EQ(Inked(bitmap), (PixelSet{{0, 0}, {6, 4}}));
}

TEST(CanvasTest, NegativePenWidthIsIgnored) {
    Bitmap bitmap(7, 5);
    Canvas canvas(bitmap);
    canvas.SetPenWidth(-1);
    // A new canvas starts with a width of 1, and a refused value leaves the current one in place.
    EXPECT_EQ(canvas.PenWidth(), 1);
    canvas.SetPenWidth(3);
    canvas.SetPenWidth(kMin);
    EXPECT_EQ(canvas.PenWidth(), 3);
    canvas.SetPenWidth(0);
    EXPECT_EQ(canvas.PenWidth(), 0);
}

TEST(CanvasTest, MoveToDrawsNothing) {
    Bitmap bitmap = Paper(7, 5);
    Canvas canvas(bitmap);
    canvas.SetPenColour(kInk);
    canvas.SetPenWidth(5);
    canvas.MoveTo(3, 2);
    EXPECT_EQ(canvas.PenPos(), (Point{3, 2}));
    EXPECT_TRUE(Inked(bitmap).empty());
}

// A zero-sized view gives an image without pixels: every operation must still be safe.
TEST(CanvasTest, EmptyImageTakesEveryOperation) {
    Bitmap bitmap(0, 0);
    Canvas canvas(bitmap);
    canvas.FillRect({kMin, kMin, kMax, kMax});
    canvas.SetPixel(0, 0, kInk);
    EXPECT_EQ(canvas.GetPixel(0, 0), gfx::kBlack);
    // The widths take in the one-pixel pen, even and odd wide pens and the largest. The second
    // LineTo has no length, which for a wide pen means a disc and not a line.
    for (const std::int32_t pen : {1, 2, 5, kMax}) {
        canvas.SetPenWidth(pen);
        canvas.MoveTo(kMin, 0);
        canvas.LineTo(0, 0);
        canvas.LineTo(0, 0);
        EXPECT_EQ(canvas.PenPos(), (Point{0, 0}));
    }
    EXPECT_TRUE(bitmap.Empty());
}

// --- One-pixel lines ---

struct ThinCase {
    const char* name;
    Point a, b;
    PixelSet pixels;
};

// Hand-worked on 7 x 5: the minor coordinate rounds to nearest, ties towards the start.
TEST(ThinLineTest, OctantsAxesAndTiesLeaveOutTheEndPoint) {
    // Worked for "x+ y+ shallow": y is 1 + x * 2 / 6, so x = 1 gives 1.33 and row 1, x = 2 gives
    // 1.67 and row 2, x = 5 gives 2.67 and row 3. In "ties forward" x = 1 falls on 1.5 and takes
    // row 1, nearer the start; drawn backward, the same spot takes row 2. The clipped cases keep
    // the rounding of the whole line and do not start afresh at the image's edge.
    const ThinCase cases[] = {
        {"east", {0, 2}, {6, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {"west", {6, 2}, {0, 2}, {{6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}},
        {"south", {3, 0}, {3, 4}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        {"north", {3, 4}, {3, 0}, {{3, 4}, {3, 3}, {3, 2}, {3, 1}}},
        {"x+ y+ shallow", {0, 1}, {6, 3}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}}},
        {"x+ y+ steep", {2, 0}, {3, 4}, {{2, 0}, {2, 1}, {2, 2}, {3, 3}}},
        {"x- y+ steep", {4, 0}, {3, 4}, {{4, 0}, {4, 1}, {4, 2}, {3, 3}}},
        {"x- y+ shallow", {6, 1}, {0, 3}, {{6, 1}, {5, 1}, {4, 2}, {3, 2}, {2, 2}, {1, 3}}},
        {"x- y- shallow", {6, 3}, {0, 1}, {{6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 2}, {1, 1}}},
        {"x- y- steep", {4, 4}, {3, 0}, {{4, 4}, {4, 3}, {4, 2}, {3, 1}}},
        {"x+ y- steep", {2, 4}, {3, 0}, {{2, 4}, {2, 3}, {2, 2}, {3, 1}}},
        {"x+ y- shallow", {0, 3}, {6, 1}, {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 2}, {5, 1}}},
        {"diagonal", {0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"anti-diagonal", {6, 0}, {2, 4}, {{6, 0}, {5, 1}, {4, 2}, {3, 3}}},
        {"ties forward", {0, 1}, {4, 3}, {{0, 1}, {1, 1}, {2, 2}, {3, 2}}},
        {"ties backward", {4, 3}, {0, 1}, {{4, 3}, {3, 3}, {2, 2}, {1, 2}}},
        {"leaves the image", {2, 2}, {9, 6}, {{2, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 4}}},
        {"enters the image", {-3, 6}, {4, 1}, {{0, 4}, {1, 3}, {2, 2}, {3, 2}}},
        {"one step", {6, 4}, {7, 4}, {{6, 4}}},
    };
    for (const ThinCase& c : cases) {
        EXPECT_EQ(DrawLine(7, 5, 1, c.a, c.b), c.pixels) << c.name;
        EXPECT_EQ(DrawLine(7, 5, 0, c.a, c.b), c.pixels) << c.name << ", width 0";
        // The oracle that the comparisons below, the fuzz target and the golden images trust.
        EXPECT_EQ(Reference(7, 5, 1, c.a, c.b), c.pixels) << c.name << ", oracle";
    }
}

TEST(ThinLineTest, ZeroLengthDrawsNothing) {
    // A thin line leaves out its end point, and here the start is the end, so no pixel remains. A
    // wide pen would draw a disc instead.
    for (const std::int32_t pen : {0, 1}) {
        EXPECT_TRUE(DrawLine(7, 5, pen, {3, 2}, {3, 2}).empty()) << pen;
        EXPECT_TRUE(DrawLine(7, 5, pen, {kMin, kMax}, {kMin, kMax}).empty()) << pen;
    }
}

TEST(ThinLineTest, NegativeWidthKeepsTheOnePixelPen) {
    Bitmap bitmap = Paper(7, 5);
    Canvas canvas(bitmap);
    canvas.SetPenColour(kInk);
    canvas.SetPenWidth(-4);
    canvas.MoveTo(0, 1);
    canvas.LineTo(6, 3);
    EXPECT_EQ(Inked(bitmap), Reference(7, 5, 1, {0, 1}, {6, 3}));
}

// A path's segments meet without gaps: each one starts where the last left off.
TEST(ThinLineTest, PathSegmentsJoin) {
    Bitmap bitmap = Paper(7, 5);
    Canvas canvas(bitmap);
    canvas.SetPenColour(kInk);
    // Each corner is left out by the segment that ends there and painted by the next one that
    // starts there. The last segment ends at (0, 0), which the first has already painted, so the
    // outline closes.
    canvas.MoveTo(0, 0);
    canvas.LineTo(6, 0);
    canvas.LineTo(6, 4);
    canvas.LineTo(0, 4);
    canvas.LineTo(0, 0);
    EXPECT_EQ(Picture(7, 5, Inked(bitmap)),
              "#######\n"
              "#.....#\n"
              "#.....#\n"
              "#.....#\n"
              "#######\n");
}

// --- Wide lines ---

// The picture, one string per row, gives the image's size.
struct WideCase {
    const char* name;
    std::int32_t pen;
    // For an odd pen the line runs through the centres of these pixels, for an even one through
    // their top-left corners. Width 4 at y = 3 thus covers rows 1 to 4, while width 5 covers rows
    // 1 to 5.
    Point a, b;
    std::vector<std::string> rows;
};

// Hand-worked: even widths run along pixel corners, odd ones through pixel centres.
TEST(WideLineTest, RoundEndsAndDiscs) {
    // clang-format off
    const WideCase cases[] = {
        {"width 5", 5, {2, 3}, {6, 3}, {
            ".........",
            ".#######.",
            "#########",
            "#########",
            "#########",
            ".#######.",
            ".........",
        }},
        {"width 4", 4, {2, 3}, {6, 3}, {
            ".........",
            ".######..",
            "########.",
            "########.",
            ".######..",
            ".........",
            ".........",
        }},
        {"disc 3", 3, {3, 3}, {3, 3}, {
            ".......",
            ".......",
            "..###..",
            "..###..",
            "..###..",
            ".......",
            ".......",
        }},
        {"disc 4", 4, {3, 3}, {3, 3}, {
            ".......",
            "..##...",
            ".####..",
            ".####..",
            "..##...",
            ".......",
            ".......",
        }},
        {"disc 2", 2, {2, 2}, {2, 2}, {
            ".....",
            ".##..",
            ".##..",
            ".....",
            ".....",
        }},
        {"disc 5 clipped", 5, {0, 0}, {0, 0}, {
            "###.",
            "###.",
            "##..",
            "....",
        }},
    };
    // clang-format on
    for (const WideCase& c : cases) {
        // The first row sets the width for the whole picture, so all rows of a case must have the
        // same length.
        const auto width = static_cast<std::int32_t>(c.rows[0].size());
        const auto height = static_cast<std::int32_t>(c.rows.size());
        std::string expected;
        for (const std::string& row : c.rows) {
            expected += row + '\n';
        }
        // A pixel is inked when its centre lies within half the pen's width of the line. For "disc
        // 5 clipped" the radius is 2.5: (2, 1) is 2.24 away and inked, (2, 2) is 2.83 away and
        // blank.
        EXPECT_EQ(Picture(width, height, DrawLine(width, height, c.pen, c.a, c.b)), expected)
            << c.name;
        EXPECT_EQ(Picture(width, height, Reference(width, height, c.pen, c.a, c.b)), expected)
            << c.name << ", oracle";
    }
}

// A horizontal or vertical line of width w covers exactly w rows or columns.
TEST(WideLineTest, StraightLineCoversWidthRows) {
    // The image leaves room for the widest pen: 9 pixels around 12 are rows 8 to 16, so no row is
    // lost to clipping.
    for (const std::int32_t pen : {2, 3, 4, 6, 9}) {
        const PixelSet across = DrawLine(25, 25, pen, {4, 12}, {20, 12});
        const PixelSet down = DrawLine(25, 25, pen, {12, 4}, {12, 20});
        std::set<std::int64_t> rows, columns;
        for (const auto& [x, y] : across) {
            rows.insert(y);
        }
        for (const auto& [x, y] : down) {
            columns.insert(x);
        }
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(pen)) << pen;
        EXPECT_EQ(columns.size(), static_cast<std::size_t>(pen)) << pen;
        // Together with the row count this shows that there is no gap: the first and last row are
        // exactly pen - 1 apart.
        EXPECT_EQ(*rows.rbegin() - *rows.begin() + 1, pen) << pen;
        for (const std::int64_t y : rows) {
            // Column 12 is halfway along the line, away from the round ends, so each row must be
            // inked there.
            EXPECT_TRUE(across.contains({12, y})) << pen << " row " << y;
        }
    }
}

// --- Against the references ---

// End points of several kinds: near the image, a little outside, anywhere, at the limits.
class LineMaker {
  public:
    // A fixed seed repeats the same lines on each run with the same standard library. The methods
    // share one generator, so an added or removed call changes the lines that follow.
    explicit LineMaker(std::uint64_t seed) : random_(seed) {}

    // Each coordinate picks its kind for itself, with equal chances, so one point can pair an x
    // near the image with a y at the limit.
    std::int32_t Coordinate(std::int32_t size) {
        switch (Uniform(0, 4)) {
            case 0:
                return static_cast<std::int32_t>(Uniform(-4, size + 4));
            case 1:
                return static_cast<std::int32_t>(Uniform(-3000, 3000));
            case 2:
                return static_cast<std::int32_t>(Uniform(kMin, kMax));
            case 3:
                return Uniform(0, 1) == 0 ? kMin : kMax;
            default:
                return static_cast<std::int32_t>(Uniform(-40, size + 40));
        }
    }
    Point Anywhere(std::int32_t width, std::int32_t height) {
        return {Coordinate(width), Coordinate(height)};
    }
    // Far ends either side of a point near the image, so most of these cross or graze it.
    std::pair<Point, Point> Through(std::int32_t width, std::int32_t height) {
        // The two ends lie at equal distances either side of (cx, cy), which is therefore the
        // line's midpoint. The reach is at most 2^30, so with these small images the sums stay
        // within 32 bits; a reach of 2^31 would not. Drawing the exponent rather than the reach
        // makes short lines as common as long ones.
        const std::int64_t cx = Uniform(-3, width + 3), cy = Uniform(-3, height + 3);
        const std::int64_t reach = std::int64_t{1} << Uniform(2, 30);
        const std::int64_t vx = Uniform(-reach, reach), vy = Uniform(-reach, reach);
        return {Point{static_cast<std::int32_t>(cx + vx), static_cast<std::int32_t>(cy + vy)},
                Point{static_cast<std::int32_t>(cx - vx), static_cast<std::int32_t>(cy - vy)}};
    }
    // Short lines around the image's edges, most of them clipped.
    std::pair<Point, Point> Edge(std::int32_t width, std::int32_t height) {
        const auto c = [this](std::int32_t size) {
            return static_cast<std::int32_t>(Uniform(-6, size + 6));
        };
        return {Point{c(width), c(height)}, Point{c(width), c(height)}};
    }
    // Both ends inside and a few pixels apart, as the program draws most of its lines.
    std::pair<Point, Point> Short(std::int32_t width, std::int32_t height) {
        // Needs an image of at least 1 x 1, as an empty range is not allowed in Uniform.
        const Point a{static_cast<std::int32_t>(Uniform(0, width - 1)),
                      static_cast<std::int32_t>(Uniform(0, height - 1))};
        const Point b{static_cast<std::int32_t>(Uniform(0, width - 1)),
                      static_cast<std::int32_t>(Uniform(0, height - 1))};
        // One time in three the ends are independent; otherwise b lies at most 4 pixels from a in
        // each direction and may be the same point.
        return Uniform(0, 2) == 0 ? std::pair{a, b} : std::pair{a, Near(a, width, height)};
    }

  private:
    std::int64_t Uniform(std::int64_t lo, std::int64_t hi) {
        // Both bounds are included, and lo must not exceed hi.
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random_);
    }
    Point Near(Point p, std::int32_t width, std::int32_t height) {
        const auto step = [this](std::int32_t v, std::int32_t size) {
            // Steps past the edge are pulled back onto it: from 1, a step of -4 gives -3 and
            // becomes 0. In a 1 x 1 image the result is always the same point.
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(v + Uniform(-4, 4), 0, size - 1));
        };
        return {step(p.x, width), step(p.y, height)};
    }
    std::mt19937_64 random_;
};

// Counts the comparisons that passed, by whether the oracle expected any ink.
struct Tally {
    int drawn = 0;
    int blank = 0;
};

void ExpectLikeReference(std::int32_t width, std::int32_t height, std::int32_t pen, Point a,
                         Point b, Tally& tally) {
    const PixelSet expected = Reference(width, height, pen, a, b);
    // On a mismatch ASSERT_EQ leaves this function only: the caller goes on with its next line,
    // and this one is not counted. The message holds all that is needed to draw the line again
    // without the generator.
    ASSERT_EQ(DrawLine(width, height, pen, a, b), expected)
        << width << "x" << height << " pen " << pen << " from " << a.x << "," << a.y << " to "
        << b.x << "," << b.y;
    ++(expected.empty() ? tally.blank : tally.drawn);
}

// Besides an ordinary size, these give a single pixel, a narrow column and a low strip, where
// clipping on one side soon meets the other.
const std::pair<std::int32_t, std::int32_t> kSizes[] = {{23, 17}, {1, 1}, {3, 29}, {31, 2}};

TEST(ClippingTest, ThinLinesMatchTheFormulaInsideTheImage) {
    LineMaker maker(0x5eed0001);
    Tally tally;
    for (const auto& [w, h] : kSizes) {
        for (int i = 0; i < 1500; ++i) {
            ExpectLikeReference(w, h, 1, maker.Anywhere(w, h), maker.Anywhere(w, h), tally);
            const auto [a, b] = maker.Through(w, h);
            // Alternates between widths 0 and 1, which must draw the same pixels.
            ExpectLikeReference(w, h, i % 2, a, b, tally);
            const auto [c, d] = maker.Short(w, h);
            ExpectLikeReference(w, h, 1, c, d, tally);
            const auto [e, f] = maker.Edge(w, h);
            ExpectLikeReference(w, h, 1, e, f, tally);
        }
    }
    // Both kinds must have come up, or the comparison proves little.
    EXPECT_GT(tally.drawn, 2000);
    EXPECT_GT(tally.blank, 2000);
}

TEST(ClippingTest, WideLinesMatchTheDistanceTest) {
    LineMaker maker(0x5eed0002);
    Tally tally;
    // Even and odd widths are placed differently, so both occur among the small and the large
    // pens. This makes 4 * 120 * 12 * 4 = 23'040 lines.
    const std::int32_t pens[] = {2, 3, 4, 5, 6, 7, 10, 33, 4096, 4097, 1000001, kMax};
    for (const auto& [w, h] : kSizes) {
        for (int i = 0; i < 120; ++i) {
            for (const std::int32_t pen : pens) {
                ExpectLikeReference(w, h, pen, maker.Anywhere(w, h), maker.Anywhere(w, h), tally);
                const auto [a, b] = maker.Through(w, h);
                ExpectLikeReference(w, h, pen, a, b, tally);
                const auto [c, d] = maker.Short(w, h);
                ExpectLikeReference(w, h, pen, c, d, tally);
                const auto [e, f] = maker.Edge(w, h);
                ExpectLikeReference(w, h, pen, e, f, tally);
            }
        }
    }
    EXPECT_GT(tally.drawn, 2000);
    EXPECT_GT(tally.blank, 2000);
}

// Each of these would walk about 2^32 pixels if clipping stepped outside the image: the test
// finishes at once when it does not.
TEST(ClippingTest, LimitCoordinatesStayWithinTheImage) {
    // Values on, next to and between the limits; 5 and 7 lie inside the 23 x 17 image. The two
    // calls below swap the roles of x and y, so both steep and shallow lines are covered.
    const std::int32_t limits[] = {kMin, kMin + 1, -1, 0, 5, 7, kMax - 1, kMax};
    Tally tally;
    for (const std::int32_t pen : {1, 2, 7, kMax}) {
        for (const std::int32_t ax : limits) {
            for (const std::int32_t by : limits) {
                ExpectLikeReference(23, 17, pen, {ax, kMin}, {kMax, by}, tally);
                ExpectLikeReference(23, 17, pen, {kMin, ax}, {by, kMax}, tally);
            }
        }
    }
    // The line rises by 2 over 2^32 - 1 columns. Its middle lies between x = -1 and x = 0, so the
    // visible part runs along row 6 and not row 5: clipping must work out the row where the line
    // enters.
    EXPECT_EQ(DrawLine(640, 480, 1, {kMin, 5}, {kMax, 7}),
              Reference(640, 480, 1, {kMin, 5}, {kMax, 7}));
    EXPECT_GT(tally.drawn, 10);
    EXPECT_GT(tally.blank, 10);
}

// --- Exact arithmetic ---

TEST(ExactIntTest, SquareLessAgreesWithLongMultiplication) {
    const UInt128 one = 1, all = ~UInt128{0};
    // Values around 2^64 and at the top of the range, where a product outgrows 64 or 128 bits.
    const UInt128 edges[] = {
        0,        1,       2,  (one << 64) - 1, one << 64, (one << 64) + 1, (one << 100) + 12345,
        all >> 1, all - 1, all};
    std::mt19937_64 random(0x5eed0003);
    std::vector<UInt128> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 300; ++i) {
        // Picks a length from 1 to 128 bits first, so that small values come up as often as large
        // ones.
        const int bits = static_cast<int>(random() % 128) + 1;
        const UInt128 v = (UInt128{random()} << 64) | random();
        // Shifting by all 128 bits is undefined, so a full-length value skips the mask.
        values.push_back(bits == 128 ? v : v & ((one << bits) - 1));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // There are 10 + 300 = 310 values, and neither 7 nor 13 shares a factor with 310, so each
        // value takes each of the three places once. For i = 0 the indices are 0, 3 and 5.
        const UInt128 a = values[i], b = values[(i * 7 + 3) % values.size()],
                      c = values[(i * 13 + 5) % values.size()];
        EXPECT_EQ(gfx::detail::SquareLess(a, b, c), test_support::ExactSquareLess(a, b, c)) << i;
        // Equal products are not less, either way round.
        EXPECT_FALSE(gfx::detail::SquareLess(a, a, a)) << i;
    }
    // 2^64 times 2^64 is 2^128, one more than the largest UInt128, so a product cut to 128 bits
    // would be 0 and turn this answer round.
    EXPECT_TRUE(gfx::detail::SquareLess((one << 64) - 1, one << 64, one << 64));
    EXPECT_FALSE(gfx::detail::SquareLess(one << 64, one << 64, one << 64));
}

TEST(ExactIntTest, ISqrtRoundsDownAtSquares) {
    // Probes both ends of the range that rounds down to r. For r = 3, 9 and 15 give 3 while 8
    // gives 2; 15 is the last value before 4 * 4.
    for (const std::uint64_t r : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                  std::uint64_t{94906265}, (std::uint64_t{1} << 31) - 1}) {
        EXPECT_EQ(gfx::detail::ISqrt(r * r), r);
        EXPECT_EQ(gfx::detail::ISqrt(r * r - 1), r - 1);
        EXPECT_EQ(gfx::detail::ISqrt(r * r + 2 * r), r);
    }
    // Zero stands apart because r * r - 1 would wrap round for r = 0.
    EXPECT_EQ(gfx::detail::ISqrt(0), 0u);
}

}  // namespace
