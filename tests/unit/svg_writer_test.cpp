/*
 * Drives the SVG writer with recorded or hand-made pen positions, parses the text it produces and
 * compares the outcome with an independent account of what should have been drawn. Steps go
 * through WriteSvg into one string; PathData, Subpaths and PathSegments turn that string back into
 * geometry, which is checked against exact path text, against the recorded segments in both
 * directions, or against the rendered bitmap. The text tests send key and value pairs through the
 * writer and back through the reader, then feed the reader respelled, malformed and damaged heads.
 * Random input uses fixed seeds, so a failure repeats.
 */
#include "render/pictures/svg_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bitmap_checks.h"
#include "export_batches.h"
#include "gfx/bitmap.h"
#include "render/pictures/svg_reader.h"
#include "rtl/exceptions.h"

namespace {

using export_test::MadeSteps;
using export_test::RecordedSteps;
using export_test::RecordRender;
using export_test::Replay;
using render::PngText;
using render::SvgPicture;

struct XY {
    double x = 0;
    double y = 0;
};

// Runs one whole life of a writer: construct it with a sink that appends to svg, add the batches,
// then call Finish. The string counts as complete only after Finish, so it is returned last. The
// sink answers true to accept a block.
std::string WriteSvg(const SvgPicture& picture, const RecordedSteps& steps,
                     const std::vector<PngText>& texts = {}, std::size_t batchSize = 1024) {
    std::string svg;
    render::SvgWriter writer(picture, texts, [&svg](const void* data, std::size_t size) {
        svg.append(static_cast<const char*>(data), size);
        return true;
    });
    Replay(steps, batchSize, [&](const render::StepBatch& b) { writer.Add(b); });
    writer.Finish();
    return svg;
}

SvgPicture Picture(render::DrawType type, std::int32_t width, std::int32_t height,
                   std::int32_t thickness = 1) {
    SvgPicture picture;
    picture.type = type;
    picture.width = width;
    picture.height = height;
    picture.thickness = thickness;
    return picture;
}

// The "d" attribute of every <path> element, in order.
std::vector<std::string> PathData(const std::string& svg) {
    std::vector<std::string> data;
    for (std::size_t at = svg.find("<path d=\""); at != std::string::npos;
         at = svg.find("<path d=\"", at)) {
        // Nine is the length of the searched text, up to and including the opening quote. Moving
        // past it also makes the next search start inside this element's data, so an element is
        // found once.
        at += 9;
        const std::size_t end = svg.find('"', at);
        data.push_back(svg.substr(at, end - at));
    }
    return data;
}

// The subpaths of path data, as the points they pass through. Understands the commands the
// writer uses: M m L l h v z.
std::vector<std::vector<XY>> Subpaths(const std::string& d) {
    std::vector<std::vector<XY>> subpaths;
    XY current, start;
    char command = 0;
    std::size_t at = 0;
    // Skips blanks itself because from_chars does not, yet needs none between numbers, as
    // from_chars stops at the first character that cannot continue a number. In "0 3 0-2" the
    // third number ends before the minus sign, and the next call reads -2.
    const auto number = [&]() {
        while (at < d.size() && d[at] == ' ') {
            ++at;
        }
        double value = 0;
        const auto [end, error] = std::from_chars(d.data() + at, d.data() + d.size(), value);
        if (error != std::errc()) {
            throw std::runtime_error("no number at " + std::to_string(at) + " of " + d);
        }
        at = static_cast<std::size_t>(end - d.data());
        return value;
    };
    while (true) {
        while (at < d.size() && d[at] == ' ') {
            ++at;
        }
        if (at == d.size()) {
            break;
        }
        // A letter sets the command, which stays in force for the numbers after it. Further pairs
        // after a move are lines, so M turns into L and m into l: "M1 2 5 6l1 0 0 3" visits (1,2),
        // (5,6), (6,6) and (6,9).
        if (std::isalpha(static_cast<unsigned char>(d[at]))) {
            command = d[at++];
        } else if (command == 'M') {
            command = 'L';
        } else if (command == 'm') {
            command = 'l';
        }
        switch (command) {
            case 'M':
            case 'm': {
                // The two calls are separate initialisers of one declaration, so x is read before
                // y. As arguments of one function call their order would not be fixed.
                const double x = number(), y = number();
                current = command == 'M' ? XY{x, y} : XY{current.x + x, current.y + y};
                start = current;
                subpaths.push_back({current});
                break;
            }
            case 'L':
            case 'l': {
                const double x = number(), y = number();
                current = command == 'L' ? XY{x, y} : XY{current.x + x, current.y + y};
                subpaths.back().push_back(current);
                break;
            }
            case 'h':
                current.x += number();
                subpaths.back().push_back(current);
                break;
            case 'v':
                current.y += number();
                subpaths.back().push_back(current);
                break;
            case 'z':
                // Closing adds the start as one more point, so a closed unit square has five
                // points, and later relative moves count from that start. Clearing the command
                // makes a number directly after z end in the exception below instead of being
                // taken as more coordinates.
                current = start;
                subpaths.back().push_back(current);
                command = 0;
                break;
            default:
                throw std::runtime_error("unexpected command in " + d);
        }
    }
    return subpaths;
}

std::vector<std::vector<XY>> AllSubpaths(const std::string& svg) {
    std::vector<std::vector<XY>> all;
    for (const std::string& d : PathData(svg)) {
        for (auto& subpath : Subpaths(d)) {
            all.push_back(std::move(subpath));
        }
    }
    return all;
}

// Looks at the first element of that name only. A missing element or attribute comes back as a
// readable marker, so the caller's comparison fails with the reason in its message. The blank put
// before the name keeps a search for width from matching stroke-width.
std::string Attribute(const std::string& svg, const std::string& element, const std::string& name) {
    const std::size_t at = svg.find("<" + element + " ");
    if (at == std::string::npos) {
        return "(no " + element + ")";
    }
    const std::size_t end = svg.find('>', at);
    const std::size_t value = svg.find(" " + name + "=\"", at);
    if (value == std::string::npos || value > end) {
        return "(no " + name + ")";
    }
    const std::size_t first = value + name.size() + 3;
    return svg.substr(first, svg.find('"', first) - first);
}

TEST(SvgWriter, HeadSizeColoursAndBackground) {
    SvgPicture picture = Picture(render::DrawType::Line, 20, 10);
    picture.background = gfx::RGB(0x0a, 0x0b, 0x0c);
    picture.foreground = gfx::RGB(0xf0, 0x80, 0x01);
    const std::string svg = WriteSvg(picture, MadeSteps(0, {}));
    EXPECT_TRUE(
        svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" "
                        "height=\"10\" viewBox=\"0 0 20 10\">\n"))
        << svg;
    EXPECT_EQ(Attribute(svg, "rect", "width"), "20");
    EXPECT_EQ(Attribute(svg, "rect", "height"), "10");
    EXPECT_EQ(Attribute(svg, "rect", "fill"), "#0a0b0c");
    EXPECT_EQ(Attribute(svg, "g", "stroke"), "#f08001");
    EXPECT_EQ(Attribute(svg, "g", "fill"), "none");
    EXPECT_EQ(Attribute(svg, "g", "stroke-linecap"), "round");
    EXPECT_EQ(Attribute(svg, "g", "stroke-linejoin"), "round");
    EXPECT_TRUE(svg.ends_with("</g>\n</svg>\n")) << svg;
    EXPECT_TRUE(PathData(svg).empty());
}

// Repeated positions and straight runs are merged; a run that turns back is not, since that
// would lose the part it turns back from. The transient is not drawn.
TEST(SvgWriter, MergesRepeatsAndStraightRunsOnly) {
    // Traced: the steps to (11,11) and (12,12) join into 2 2, the step to (12,15) gives 0 3, the
    // turn back to (12,13) stays as 0-2, three steps along y 13 join into 5 0, and (19,14) adds 2
    // 1. Joining 0 3 with 0-2 would leave just y 12 to 13.
    const RecordedSteps steps = MadeSteps(3, {{10, 10},
                                              {10, 10},
                                              {11, 11},
                                              {12, 12},
                                              {12, 15},
                                              {12, 13},
                                              {12, 13},
                                              {14, 13},
                                              {16, 13},
                                              {17, 13},
                                              {19, 14}});
    const std::string svg = WriteSvg(Picture(render::DrawType::Line, 40, 30), steps);
    EXPECT_EQ(PathData(svg), std::vector<std::string>{"M10.5 10.5l2 2 0 3 0-2 5 0 2 1"});
}

// A raster line of odd width is centred on pixel centres, one of even width on pixel corners.
TEST(SvgWriter, StrokeWidthAndCentreFollowThePen) {
    // Widths below 1 are written as 1, which is odd, so they shift by half a pixel too: for -4 the
    // point (3,4) becomes 3.5 4.5, while for 6 it stays 3 4.
    const struct {
        std::int32_t thickness;
        const char* width;
        const char* data;
    } cases[] = {{-4, "1", "M3.5 4.5l2 0"}, {0, "1", "M3.5 4.5l2 0"}, {1, "1", "M3.5 4.5l2 0"},
                 {2, "2", "M3 4l2 0"},      {5, "5", "M3.5 4.5l2 0"}, {6, "6", "M3 4l2 0"}};
    for (const auto& c : cases) {
        const std::string svg = WriteSvg(Picture(render::DrawType::Line, 9, 9, c.thickness),
                                         MadeSteps(0, {{3, 4}, {5, 4}}));
        EXPECT_EQ(Attribute(svg, "g", "stroke-width"), c.width) << c.thickness;
        EXPECT_EQ(PathData(svg), std::vector<std::string>{c.data}) << c.thickness;
    }
}

// A wide pen that never moves draws a disc where it stands; a thin one draws nothing.
TEST(SvgWriter, APathThatNeverMovesIsADotForAWidePen) {
    // The expected path is a move and a line of no length; the round line cap of the group turns
    // that into a disc as wide as the pen. Pen width 3 is odd, hence 4.5 5.5.
    const RecordedSteps steps = MadeSteps(101, {{4, 5}, {4, 5}, {4, 5}});
    EXPECT_EQ(PathData(WriteSvg(Picture(render::DrawType::Line, 9, 9, 3), steps)),
              std::vector<std::string>{"M4.5 5.5l0 0"});
    EXPECT_TRUE(PathData(WriteSvg(Picture(render::DrawType::Line, 9, 9, 1), steps)).empty());
}

// Segments are cut where they leave the picture expanded by the stroke width and a pixel
// (here 2 pixels: x and y from -2 to 21), the path split there, and what lies beyond left out.
// (Pairs after "M" are lines to absolute points.)
TEST(SvgWriter, CutsThePathWhereItLeavesThePicture) {
    // The kept pixels -2 to 21 appear as -1.5 to 21.5, since width 1 is centred on half pixels. In
    // the first case the line out ends at x 21.5, and the return from x 2000000000 enters there at
    // y 20.5 after rounding, as a new subpath. From corner to corner the x difference is
    // 4294967295, which a signed 32-bit integer cannot hold. Once a line ends inside, the
    // following ones are relative again, as in l0 5 1 0.
    const struct {
        const char* name;
        std::vector<gfx::Point> drawn;
        std::vector<std::string> data;
    } cases[] = {
        {"out and back in",
         {{10, 10}, {2000000000, 10}, {10, 20}},
         {"M10.5 10.5 21.5 10.5M21.5 20.5 10.5 20.5"}},
        {"across from corner to corner of the 32-bit range",
         {{-2147483647 - 1, -2147483647 - 1}, {2147483647, 2147483647}},
         {"M-1.5-1.5 21.5 21.5"}},
        {"passing by outside",
         {{5, 5}, {-1000, 5}, {-1000, 900}, {5, 900}, {5, 6}},
         {"M5.5 5.5-1.5 5.5M5.5 21.5 5.5 6.5"}},
        {"far away only", {{100000, 100000}, {-100000, 100000}, {-100000, 200000}}, {}},
        {"back in and on inside",
         {{-50, 3}, {3, 3}, {3, 8}, {4, 8}},
         {"M-1.5 3.5 3.5 3.5l0 5 1 0"}},
    };
    for (const auto& c : cases) {
        const std::string svg =
            WriteSvg(Picture(render::DrawType::Line, 20, 20), MadeSteps(2, c.drawn));
        EXPECT_EQ(PathData(svg), c.data) << c.name;
    }
}

// --- The path against the segments the render drew ---------------------------------------

double DistanceToSegment(XY p, XY a, XY b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Projects p on the line through a and b; limiting t to the segment makes the distance beyond
    // an end the distance to that end. For p (5,3) and the segment (0,0) to (4,0), t is 20/16,
    // limited to 1, and the result is hypot(1,3). A segment of no length takes t 0, which avoids a
    // division by zero.
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Segment {
    XY a, b;
};

// Liang-Barsky in doubles, for the test's own view of which parts lie in a rectangle.
bool ClipToRect(Segment& s, double left, double top, double right, double bottom) {
    // Narrows the kept range t0 to t1 edge by edge. An edge with negative p is being entered and
    // can raise t0; one with positive p is being left and can lower t1. Cutting (-10,5) to (30,5)
    // to a square from 0 to 20 gives t0 = 10/40 and t1 = 30/40, so x runs from 0 to 20. When the
    // result is false, s is unchanged; a segment that just touches is kept as a point.
    double t0 = 0, t1 = 1;
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {s.a.x - left, right - s.a.x, s.a.y - top, bottom - s.a.y};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge, so there is no crossing to compute and p cannot be a divisor. The
        // segment is either wholly outside or not limited by the edge.
        if (p[k] == 0) {
            if (q[k] < 0) {
                return false;
            }
        } else if (p[k] < 0) {
            t0 = std::max(t0, q[k] / p[k]);
        } else {
            t1 = std::min(t1, q[k] / p[k]);
        }
    }
    if (t0 > t1) {
        return false;
    }
    s = {{s.a.x + t0 * dx, s.a.y + t0 * dy}, {s.a.x + t1 * dx, s.a.y + t1 * dy}};
    return true;
}

// The render's segments, in SVG coordinates: from each drawn position to the next.
std::vector<Segment> DrawnSegments(const RecordedSteps& steps, double offset) {
    std::vector<Segment> segments;
    // Starts one past the first drawn position, because the line leading to that one comes from
    // the transient and must not count. The offset is a double, so the sums below cannot overflow
    // at the ends of the 32-bit range.
    for (std::size_t i = steps.firstDrawn + 1; i < steps.pixels.size(); ++i) {
        const gfx::Point a = steps.pixels[i - 1], b = steps.pixels[i];
        if (a != b) {
            segments.push_back({{a.x + offset, a.y + offset}, {b.x + offset, b.y + offset}});
        }
    }
    return segments;
}

// Joins points within a subpath only. A gap between two subpaths is where the path was cut, and
// treating it as a line would add a segment the render never drew.
std::vector<Segment> PathSegments(const std::string& svg) {
    std::vector<Segment> segments;
    for (const auto& subpath : AllSubpaths(svg)) {
        for (std::size_t k = 1; k < subpath.size(); ++k) {
            segments.push_back({subpath[k - 1], subpath[k]});
        }
    }
    return segments;
}

// Every point of `covered` within `tolerance` of some segment of `cover`, sampled.
testing::AssertionResult Covers(const std::vector<Segment>& cover,
                                const std::vector<Segment>& covered, double tolerance) {
    // Works in one direction: parts of cover that covered does not reach go unnoticed, so the path
    // test calls it both ways. Both ends are sampled, 17 points per segment. An empty covered
    // succeeds, so the path's size is checked separately.
    for (std::size_t s = 0; s < covered.size(); ++s) {
        const Segment& segment = covered[s];
        constexpr int kSamples = 16;
        for (int k = 0; k <= kSamples; ++k) {
            const double t = double(k) / kSamples;
            const XY p{segment.a.x + t * (segment.b.x - segment.a.x),
                       segment.a.y + t * (segment.b.y - segment.a.y)};
            const bool near = std::any_of(cover.begin(), cover.end(), [&](const Segment& c) {
                return DistanceToSegment(p, c.a, c.b) <= tolerance;
            });
            if (!near) {
                return testing::AssertionFailure()
                       << "(" << p.x << ", " << p.y << ") of segment " << s << " from ("
                       << segment.a.x << ", " << segment.a.y << ") to (" << segment.b.x << ", "
                       << segment.b.y << ") lies on no covering segment";
            }
        }
    }
    return testing::AssertionSuccess();
}

// Positions scattered over the picture's surroundings and over the whole 32-bit range, so that
// segments from far away cross the picture.
RecordedSteps ScatteredSteps(std::int32_t width, std::int32_t height, std::size_t count) {
    // The fixed seed gives the same positions in each run. About half lie within 30 pixels of the
    // picture: for width 64, x is 0 to 123 less 30, so -30 to 93. The cast to a signed type comes
    // before the subtraction, which would wrap in unsigned arithmetic.
    std::mt19937 random(5);
    std::vector<gfx::Point> drawn;
    for (std::size_t k = 0; k < count; ++k) {
        if (random() % 2 == 0) {
            drawn.push_back({static_cast<std::int32_t>(random() % (width + 60)) - 30,
                             static_cast<std::int32_t>(random() % (height + 60)) - 30});
        } else {
            drawn.push_back(
                {static_cast<std::int32_t>(random()), static_cast<std::int32_t>(random())});
        }
    }
    return MadeSteps(101, drawn);
}

// Nothing moves: the path lies on the drawn segments (cut ends within 1/100 pixel), and it
// holds every part of them near the picture.
TEST(SvgWriter, ThePathIsTheDrawnSegmentsNearThePicture) {
    constexpr std::int32_t kWidth = 64, kHeight = 48;
    const auto render = [](double pixelScale, std::int32_t thickness) {
        render::RenderRequest request;
        request.type = render::DrawType::Line;
        request.params.Count = 3000;
        request.pixelScale = pixelScale;
        request.thickness = thickness;
        request.width = kWidth;
        request.height = kHeight;
        return RecordRender(request);
    };
    const struct {
        const char* name;
        RecordedSteps steps;
        std::int32_t thickness;
    } cases[] = {
        {"the default attractor", render(render::ScaleBase, 1), 1},
        {"a wide even pen, drawn partly outside", render(25.0, 6), 6},
        {"segments from anywhere in the 32-bit range", ScatteredSteps(kWidth, kHeight, 3000), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double offset = c.thickness % 2 == 0 ? 0.0 : 0.5;
        SvgPicture picture = Picture(render::DrawType::Line, kWidth, kHeight, c.thickness);
        const std::string svg = WriteSvg(picture, c.steps);
        const std::vector<Segment> path = PathSegments(svg);
        const std::vector<Segment> drawn = DrawnSegments(c.steps, offset);
        // Guards against a hollow pass: with no path, the check that follows would succeed without
        // looking at anything.
        ASSERT_GT(path.size(), 50u);
        // Nothing may be in the path that was not drawn. The tolerance admits an end off by 0.005
        // on both axes, as hypot(0.005, 0.005) is about 0.00707.
        EXPECT_TRUE(Covers(drawn, path, 0.0071));
        // The parts of the drawn segments over the picture and a stroke width around it.
        const double margin = c.thickness;
        std::vector<Segment> near;
        // The other direction. s is a copy because ClipToRect shortens it in place. The margin is
        // no wider than the area the writer keeps, so a piece that survives here has to be in the
        // path.
        for (Segment s : drawn) {
            if (ClipToRect(s, -margin, -margin, kWidth + margin, kHeight + margin)) {
                near.push_back(s);
            }
        }
        EXPECT_TRUE(Covers(path, near, 0.0071));
        // Nothing beyond the pixels within the stroke width and a pixel of the picture.
        const double keep = c.thickness + 1 + 0.005;
        for (const Segment& s : path) {
            // In numbers: for pen width 6 the offset is 0 and x may run from -7.005 to 70.005; for
            // width 1 the offset is 0.5 and x may run from -1.505 to 65.505.
            for (const XY p : {s.a, s.b}) {
                ASSERT_TRUE(p.x >= offset - keep && p.x <= kWidth - 1 + offset + keep &&
                            p.y >= offset - keep && p.y <= kHeight - 1 + offset + keep)
                    << p.x << ", " << p.y;
            }
        }
    }
}

// Readers refuse attributes over 10 MB, so a path is spread over elements of a bounded size,
// each ending where the next starts.
TEST(SvgWriter, LongPathsAreSpreadOverElements) {
    render::RenderRequest request;
    request.type = render::DrawType::Line;
    request.params.Count = 30000;
    const RecordedSteps steps = RecordRender(request);
    const std::string svg = WriteSvg(render::SvgPictureOf(request), steps);
    const std::vector<std::string> data = PathData(svg);
    ASSERT_GE(data.size(), 3u);
    XY lastEnd{};
    for (std::size_t e = 0; e < data.size(); ++e) {
        const auto subpaths = Subpaths(data[e]);
        std::size_t points = 0;
        for (const auto& subpath : subpaths) {
            points += subpath.size();
        }
        EXPECT_LE(points, render::kSvgPointsPerPath) << "element " << e;
        if (e > 0) {
            // Compared exactly, since the next element has to repeat the last point; skipping it
            // would leave the line between the two elements undrawn.
            EXPECT_EQ(subpaths.front().front().x, lastEnd.x) << "element " << e;
            EXPECT_EQ(subpaths.front().front().y, lastEnd.y) << "element " << e;
        }
        lastEnd = subpaths.back().back();
    }
}

// However the steps are cut into batches, the bytes are the same.
TEST(SvgWriter, BatchSizesDoNotChangeTheBytes) {
    render::RenderRequest request;
    request.params.Count = 4000;
    request.pixelScale = 40;
    for (const render::DrawType type : {render::DrawType::Line, render::DrawType::Dots}) {
        request.type = type;
        const RecordedSteps steps = RecordRender(request);
        // The reference uses a batch size far above the count of 4000 asked for. With batches of
        // one, no step shares a batch with the one before, so merging runs and dropping repeats
        // depends wholly on what the writer carries from one Add to the next.
        const std::string whole = WriteSvg(render::SvgPictureOf(request), steps, {}, 100000);
        for (const std::size_t batchSize : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
            EXPECT_EQ(WriteSvg(render::SvgPictureOf(request), steps, {}, batchSize), whole)
                << "batches of " << batchSize;
        }
    }
}

// --- Dots ----------------------------------------------------------------------------------

// Filling the squares reproduces the render's picture exactly, and no pixel is written twice.
TEST(SvgWriter, DotsAreOneSquarePerLitPixel) {
    for (const double scale : {render::ScaleBase * 1.0, 23.0, 60.0}) {
        render::RenderRequest request;
        request.params.Count = 20000;
        request.pixelScale = scale;
        request.width = 200;
        request.height = 150;
        request.foreground = gfx::RGB(200, 100, 50);
        const RecordedSteps steps = RecordRender(request);
        const std::string svg = WriteSvg(render::SvgPictureOf(request), steps);
        EXPECT_EQ(Attribute(svg, "g", "fill"), "#c86432");
        gfx::Bitmap painted(request.width, request.height);
        std::fill(painted.Data(), painted.Data() + painted.Stride() * 150,
                  gfx::PixelOf(request.background));
        std::set<std::pair<double, double>> squares;
        for (const auto& subpath : AllSubpaths(svg)) {
            ASSERT_EQ(subpath.size(), 5u);
            const XY corner = subpath[0];
            const std::vector<XY> expected{corner,
                                           {corner.x + 1, corner.y},
                                           {corner.x + 1, corner.y + 1},
                                           {corner.x, corner.y + 1},
                                           corner};
            for (std::size_t k = 0; k < 5; ++k) {
                ASSERT_EQ(subpath[k].x, expected[k].x);
                ASSERT_EQ(subpath[k].y, expected[k].y);
            }
            // The set remembers the corners, since painting a pixel twice would leave the same
            // bitmap and hide the repetition. Checking the bounds before Row keeps a stray square
            // from writing outside the bitmap.
            ASSERT_TRUE(squares.insert({corner.x, corner.y}).second)
                << "twice: " << corner.x << ", " << corner.y;
            ASSERT_TRUE(painted.Contains(std::int64_t(corner.x), std::int64_t(corner.y)));
            painted.Row(static_cast<std::int32_t>(corner.y))[static_cast<std::int32_t>(corner.x)] =
                gfx::PixelOf(request.foreground);
        }
        // If a scale lit no pixel, two plain backgrounds would match and prove nothing.
        EXPECT_FALSE(squares.empty()) << scale;
        EXPECT_TRUE(test_support::SamePixels(painted, steps.result.image)) << scale;
    }
}

// --- Texts -----------------------------------------------------------------------------------

const std::vector<PngText>& AwkwardTexts() {
    // Covers what a round trip can lose: outer blanks, an empty key or value, markup characters,
    // bytes from 0x7f up, and a repeated key, which rules out storage in a map. Line feeds,
    // carriage returns and tabs matter because an XML reader turns them into blanks when they
    // stand raw in an attribute, so they survive only as character references.
    static const std::vector<PngText> texts{
        {"Quivvel:version", "1.0.0"},
        {"Quivvel:a", "  10 "},
        {"Quivvel:empty", ""},
        {"", "no key"},
        {"Markup", "<svg> & \"quotes\" 'single' &amp; ]]> -->"},
        {"Lines", "one\ntwo\r\nthree\rfour\tfive"},
        {"Latin", "caf\xe9 \xa0\xff\x80\x9f\x7f"},
        {"Quivvel:a", "repeated key"},
    };
    return texts;
}

TEST(SvgTexts, ComeBackExactlyAndInOrder) {
    for (const render::DrawType type : {render::DrawType::Line, render::DrawType::Dots}) {
        const std::string svg = WriteSvg(Picture(type, 5, 5), MadeSteps(0, {}), AwkwardTexts());
        EXPECT_EQ(render::ReadSvgTexts(svg), AwkwardTexts());
    }
    EXPECT_EQ(
        render::ReadSvgTexts(WriteSvg(Picture(render::DrawType::Line, 5, 5), MadeSteps(0, {}))),
        std::vector<PngText>{});
}

// The constructor itself has to throw, before any step is added, and its message has to name the
// key. The control is appended as a char because a NUL inside a string literal would end the text
// early and go untested.
TEST(SvgTexts, AControlCharacterCannotBeWritten) {
    for (const char control : {'\x01', '\x1f', '\0'}) {
        const std::vector<PngText> texts{{"Quivvel:a", std::string("1") + control}};
        const auto sink = [](const void*, std::size_t) { return true; };
        try {
            render::SvgWriter writer(Picture(render::DrawType::Line, 5, 5), texts, sink);
            ADD_FAILURE() << "control " << int(control) << " was written";
        } catch (const render::ESvgError& error) {
            EXPECT_NE(std::string(error.what()).find("Quivvel:a"), std::string::npos);
        }
    }
}

// Other spellings of the same XML read the same.
TEST(SvgTexts, ReadsTheSameXmlSpelledOtherwise) {
    // Varies quotes, blanks, attribute order and line ends. The hexadecimal reference E9 and the
    // decimal 233 are the same Latin-1 byte. The reference to 10 stays a line feed, while the raw
    // line feed and tab in the second key become blanks. The input stops after the end of
    // metadata, so the reader must not need the rest of the document.
    const std::string svg =
        "<?xml version='1.0' encoding='utf-8' standalone=\"no\"?>\r\n"
        "<svg viewBox=\"0 0 5 5\"\n  xmlns='http://www.w3.org/2000/svg' >"
        "<metadata><quivvel:settings   xmlns:quivvel = \"urn:x-quivvel:settings\">\n"
        "\t<quivvel:text text='caf&#xE9; &#233;&apos;' key=\"k&#10;&lt;\" />"
        "<quivvel:text key='a\nb\tc' text=''/>"
        "</quivvel:settings ></metadata\n>";
    const std::vector<PngText> expected{{"k\n<", "caf\xe9 \xe9'"}, {"a b c", ""}};
    EXPECT_EQ(render::ReadSvgTexts(svg), expected);
    EXPECT_EQ(render::ReadSvgTexts(
                  "<svg xmlns=\"http://www.w3.org/2000/svg\"><metadata><quivvel:settings "
                  "xmlns:quivvel=\"urn:x-quivvel:settings\"/></metadata>"),
              std::vector<PngText>{});
}

TEST(SvgTexts, RefusesWhatItDoesNotRecognise) {
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\"><metadata>";
    const std::string settings = "<quivvel:settings xmlns:quivvel=\"urn:x-quivvel:settings\">";
    const std::string tail = "</quivvel:settings></metadata>";
    // The encoding cases in numbers: 0x100 is 256, one past the last Latin-1 code 255; e2 82 ac is
    // U+20AC, valid UTF-8 but too large; a lone e9 announces two more bytes that do not come; c1
    // a9 decodes to 0x69, the letter i, which must be written in one byte.
    const struct {
        const char* name;
        std::string svg;
    } cases[] = {
        {"empty", ""},
        {"another program's picture",
         "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>"},
        {"not SVG", "<html><metadata></metadata></html>"},
        {"no namespace", "<svg><metadata>" + settings + tail},
        {"a comment first", "<!-- hi -->" + head + settings + tail},
        {"XML 1.1", "<?xml version=\"1.1\"?>" + head + settings + tail},
        {"Latin-1 encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + head + settings + tail},
        {"another namespace for the settings",
         head + "<quivvel:settings xmlns:quivvel=\"urn:other\">" + tail},
        {"an unknown element", head + settings + "<quivvel:other key=\"a\" text=\"b\"/>" + tail},
        {"a text without its key", head + settings + "<quivvel:text text=\"b\"/>" + tail},
        {"a text with another attribute",
         head + settings + "<quivvel:text key=\"a\" value=\"b\"/>" + tail},
        {"a text with a third attribute",
         head + settings + "<quivvel:text key=\"a\" text=\"b\" x=\"c\"/>" + tail},
        {"an attribute twice", head + settings + "<quivvel:text key=\"a\" key=\"b\"/>" + tail},
        {"an open text element", head + settings + "<quivvel:text key=\"a\" text=\"b\">" + tail},
        {"an unquoted value", head + settings + "<quivvel:text key=a text=\"b\"/>" + tail},
        {"an unknown entity",
         head + settings + "<quivvel:text key=\"&eacute;\" text=\"\"/>" + tail},
        {"a reference to NUL", head + settings + "<quivvel:text key=\"&#0;\" text=\"\"/>" + tail},
        {"a reference past Latin-1",
         head + settings + "<quivvel:text key=\"&#x100;\" text=\"\"/>" + tail},
        {"UTF-8 past Latin-1",
         head + settings + "<quivvel:text key=\"\xe2\x82\xac\" text=\"\"/>" + tail},
        {"bad UTF-8", head + settings + "<quivvel:text key=\"\xe9\" text=\"\"/>" + tail},
        {"overlong UTF-8", head + settings + "<quivvel:text key=\"\xc1\xa9\" text=\"\"/>" + tail},
        {"a raw control character",
         head + settings + "<quivvel:text key=\"\x01\" text=\"\"/>" + tail},
        {"a '<' in a value", head + settings + "<quivvel:text key=\"<\" text=\"\"/>" + tail},
        {"the wrong end tag", head + settings + "</metadata></quivvel:settings>"},
        {"cut short", head + settings + "<quivvel:text key=\"a\" text=\"b\"/>"},
    };
    for (const auto& c : cases) {
        try {
            render::ReadSvgTexts(c.svg);
            ADD_FAILURE() << c.name << " was read";
        } catch (const render::ESvgError& error) {
            EXPECT_TRUE(std::string(error.what())
                            .starts_with("Not an SVG picture written by Quivvel: line "))
                << c.name << ": " << error.what();
        }
    }
}

// Damaged files: every cut of the head and random changes of its bytes are read or refused
// with ESvgError, never anything else.
TEST(SvgTexts, DamagedFilesAreReadOrRefusedCleanly) {
    const std::string svg =
        WriteSvg(Picture(render::DrawType::Line, 5, 5), MadeSteps(0, {}), AwkwardTexts());
    // Eleven is the length of the closing metadata tag, so headEnd is just past it. A shorter
    // prefix lacks at least the last character of that tag, which is why the loop stops before
    // headEnd and expects each cut to throw.
    const std::size_t headEnd = svg.find("</metadata>") + 11;
    for (std::size_t cut = 0; cut < headEnd; ++cut) {
        EXPECT_THROW(render::ReadSvgTexts(std::string_view(svg).substr(0, cut)), render::ESvgError)
            << "cut at " << cut;
    }
    std::mt19937 random(99);
    int refused = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        // A fresh copy per trial keeps damage from piling up. The three changes may hit the same
        // byte or write the value it had, and a changed letter in a text can still be read, so a
        // trial need not be refused; more than half must be. An exception of another type escapes
        // and fails the test.
        std::string damaged = svg.substr(0, headEnd);
        for (int k = 0; k < 3; ++k) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        try {
            render::ReadSvgTexts(damaged);
        } catch (const render::ESvgError&) {
            ++refused;
        }
    }
    EXPECT_GT(refused, 10000);
}

// --- Refusals ------------------------------------------------------------------------------

TEST(SvgWriter, RefusesADensityPictureAndARefusedBlock) {
    const auto sink = [](const void*, std::size_t) { return true; };
    EXPECT_THROW(render::SvgWriter(Picture(render::DrawType::Density, 5, 5), {}, sink),
                 std::invalid_argument);
    // Building the writer stands outside the expectation, so a refusing sink must not make the
    // constructor throw here. The refusal has to surface from Finish, which is how a caller learns
    // that the output is incomplete.
    render::SvgWriter writer(Picture(render::DrawType::Dots, 5, 5), {},
                             [](const void*, std::size_t) { return false; });
    EXPECT_THROW(writer.Finish(), rtl::EWriteError);
}

// Width 0 leaves no pixels, yet a pen of width 3 widens the kept area by 4 pixels on each side,
// where the line from (0,0) to (5,5) would partly lie. No path may come of that, and the document
// must still be complete.
TEST(SvgWriter, AnEmptyPictureHasNoPath) {
    for (const render::DrawType type : {render::DrawType::Line, render::DrawType::Dots}) {
        const std::string svg =
            WriteSvg(Picture(type, 0, 7, 3), MadeSteps(0, {{0, 0}, {5, 5}, {0, 0}}));
        EXPECT_TRUE(PathData(svg).empty()) << svg;
        EXPECT_NE(svg.find("viewBox=\"0 0 0 7\""), std::string::npos);
        EXPECT_TRUE(svg.ends_with("</svg>\n"));
    }
}

}  // namespace
