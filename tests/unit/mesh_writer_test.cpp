/*
 * Checks the mesh export by writing recorded render steps as OBJ or PLY and reading the bytes back
 * with small parsers kept here. Write feeds the steps to a MeshWriter in batches, finishes it and
 * lays any replacement header over the start of the bytes. Parse turns the result into a Mesh, and
 * ExpectPolyline compares that with the points Thinned picks independently from the same steps.
 * Many tests share one recording of a render; the smallest cases use made-up steps. The remaining
 * tests cover the thinning arithmetic, the independence from batch size and the errors.
 */
#include "render/exports/mesh_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "export_batches.h"
#include "rtl/exceptions.h"

namespace {

using export_test::Bits;
using export_test::RecordedSteps;
using export_test::RecordRender;
using export_test::Replay;
using render::MeshFormat;
using render::MeshOptions;
using render::MeshWriter;
using render::RowChoice;

const RecordedSteps& Steps() {
    // The render is recorded on first use and then shared, since the tests only read it. Its 5000
    // steps are what the vertex, edge and line counts below are worked out from.
    static const RecordedSteps steps = [] {
        render::RenderRequest request;
        request.params.Count = 5000;
        return RecordRender(request);
    }();
    return steps;
}

// What a mesh reader makes of a file.
struct Mesh {
    std::vector<render::Point3> vertices;
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;  // numbered from 0
    std::vector<std::size_t> lineLengths;                      // OBJ: indices per "l" line
    std::string header;                                        // PLY
};

double ParseDouble(const std::string& text) {
    double value = 0;
    // from_chars ignores the locale and rounds correctly, so text with enough digits gives back
    // the very same double. The whole field must be used up: an empty one or one with trailing
    // characters is reported, and the parser goes on with what it has.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
    return value;
}

Mesh ParseObj(const std::string& text) {
    Mesh mesh;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "v") {
            std::string x, y, z, extra;
            fields >> x >> y >> z;
            EXPECT_FALSE(fields >> extra) << line;
            mesh.vertices.push_back({ParseDouble(x), ParseDouble(y), ParseDouble(z)});
        } else if (kind == "l") {
            std::vector<std::int64_t> indices;
            for (std::int64_t index; fields >> index;) {
                // OBJ numbers vertices from 1, while Mesh counts from 0 as PLY does.
                indices.push_back(index - 1);
            }
            // The loop stops at the end of the line as well as at a field that is not a number;
            // only the former sets eof.
            EXPECT_TRUE(fields.eof()) << line;
            mesh.lineLengths.push_back(indices.size());
            // Written as k + 1 < size because size - 1 would wrap around for a line without
            // indices.
            for (std::size_t k = 0; k + 1 < indices.size(); ++k) {
                mesh.edges.emplace_back(indices[k], indices[k + 1]);
            }
        } else {
            // Besides vertices and lines only comments are accepted. A blank line leaves kind
            // empty and fails as well.
            EXPECT_EQ(kind, "#") << line;
        }
    }
    return mesh;
}

Mesh ParsePly(const std::string& bytes) {
    Mesh mesh;
    const std::size_t end = bytes.find("end_header\n");
    if (end == std::string::npos) {
        ADD_FAILURE() << "no end_header";
        return mesh;
    }
    // 11 is the length of "end_header\n"; the binary data starts right after that line break.
    mesh.header = bytes.substr(0, end + 11);
    std::istringstream lines(mesh.header);
    std::string line;
    std::size_t vertices = 0, edges = 0;
    std::vector<std::string> properties;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "element") {
            std::string name;
            std::size_t count = 0;
            // Any element other than "vertex" is counted as edges here; the comparison of the
            // collected names and properties further down rejects a wrong one.
            fields >> name >> count;
            (name == "vertex" ? vertices : edges) = count;
            properties.push_back("element " + name);
        } else if (word == "property") {
            properties.push_back(line);
        } else if (word == "format") {
            EXPECT_EQ(line, "format binary_little_endian 1.0");
        }
    }
    const std::vector<std::string> expected{
        "element vertex", "property double x",    "property double y",   "property double z",
        "element edge",   "property int vertex1", "property int vertex2"};
    EXPECT_EQ(properties, expected);
    const char* data = bytes.data() + mesh.header.size();
    EXPECT_EQ(bytes.size() - mesh.header.size(), vertices * 24 + edges * 8);
    // The expectation above does not stop the function, and a function that returns a value cannot
    // use ASSERT. This second test keeps the loops below from reading past the end of the bytes.
    if (bytes.size() - mesh.header.size() != vertices * 24 + edges * 8) {
        return mesh;
    }
    for (std::size_t v = 0; v < vertices; ++v, data += 24) {
        double xyz[3];
        // The vertex data starts wherever the header text ends, so it may not be aligned for a
        // double; memcpy avoids reading through a misaligned pointer. The values are taken in the
        // byte order of the host, which therefore has to be little-endian.
        std::memcpy(xyz, data, 24);
        mesh.vertices.push_back({xyz[0], xyz[1], xyz[2]});
    }
    for (std::size_t e = 0; e < edges; ++e, data += 8) {
        std::int32_t pair[2];
        std::memcpy(pair, data, 8);
        mesh.edges.emplace_back(pair[0], pair[1]);
    }
    return mesh;
}

struct Written {
    std::string bytes;
    // The header to put in place of the first one, or nothing when the bytes already written
    // stand.
    std::optional<std::string> patch;
    std::uint64_t vertices = 0;
};

Written Write(MeshFormat format, const MeshOptions& options, const RecordedSteps& steps,
              std::uint64_t announcedRows = 0, std::size_t batchSize = 1024) {
    Written written;
    MeshWriter writer(
        format, options,
        [&written](const void* data, std::size_t size) {
            written.bytes.append(static_cast<const char*>(data), size);
            return true;
        },
        announcedRows);
    // The order matters: all steps go in first, then Finish supplies the replacement header, and
    // only then are the vertices counted.
    Replay(steps, batchSize, [&](const render::StepBatch& b) { writer.Add(b); });
    written.patch = writer.Finish();
    written.vertices = writer.Vertices();
    if (written.patch) {
        // This overwrites the front of the output as a caller would do in a file. It leaves the
        // data in place only because the old and new headers have the same length.
        written.bytes.replace(0, written.patch->size(), *written.patch);
    }
    return written;
}

Mesh Parse(MeshFormat format, const std::string& bytes) {
    return format == MeshFormat::Obj ? ParseObj(bytes) : ParsePly(bytes);
}

// Rows first, every, 2 every, ... and the last one.
std::vector<render::Point3> Thinned(const RecordedSteps& steps, const MeshOptions& options) {
    const std::size_t first = options.rows == RowChoice::AllSteps ? 0 : steps.firstDrawn;
    std::vector<render::Point3> kept;
    const std::size_t rows = steps.points.size() - first;
    for (std::size_t r = 0; r < rows; r += static_cast<std::size_t>(options.every)) {
        kept.push_back(steps.points[first + r]);
    }
    // The last row was already kept if its index is a multiple of every. With 5000 rows and every
    // 7, the loop keeps 715 rows up to 4998, and row 4999 is added here to make 716. Testing rows
    // > 0 first keeps rows - 1 from wrapping.
    if (rows > 0 && (rows - 1) % static_cast<std::size_t>(options.every) != 0) {
        kept.push_back(steps.points.back());
    }
    return kept;
}

void ExpectPolyline(const Mesh& mesh, const std::vector<render::Point3>& expected) {
    ASSERT_EQ(mesh.vertices.size(), expected.size());
    for (std::size_t v = 0; v < expected.size(); ++v) {
        // The vertices must match to the last bit, in OBJ too, so the text has to carry enough
        // digits for an exact round trip.
        ASSERT_EQ(Bits(mesh.vertices[v].x), Bits(expected[v].x)) << "vertex " << v;
        ASSERT_EQ(Bits(mesh.vertices[v].y), Bits(expected[v].y)) << "vertex " << v;
        ASSERT_EQ(Bits(mesh.vertices[v].z), Bits(expected[v].z)) << "vertex " << v;
    }
    // One path through every vertex in order.
    ASSERT_EQ(mesh.edges.size(), expected.empty() ? 0 : expected.size() - 1);
    for (std::size_t e = 0; e < mesh.edges.size(); ++e) {
        ASSERT_EQ(mesh.edges[e].first, static_cast<std::int64_t>(e)) << "edge " << e;
        ASSERT_EQ(mesh.edges[e].second, static_cast<std::int64_t>(e + 1)) << "edge " << e;
    }
}

TEST(MeshWriter, VerticesAreTheStoredPointsThinnedAndJoinedInOrder) {
    // The large steps surround the end of the 5000 rows. With 4999 the last row is itself on the
    // thinning grid, while with 5000 and 100000 only row 0 is and the last one is added. Each of
    // the three gives 2 vertices.
    const struct {
        RowChoice rows;
        std::int32_t every;
    } cases[] = {{RowChoice::AllSteps, 1},     {RowChoice::DrawnSteps, 1},
                 {RowChoice::AllSteps, 7},     {RowChoice::DrawnSteps, 13},
                 {RowChoice::AllSteps, 4999},  {RowChoice::AllSteps, 5000},
                 {RowChoice::AllSteps, 100000}};
    for (const MeshFormat format : {MeshFormat::Obj, MeshFormat::Ply}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((format == MeshFormat::Obj ? "OBJ" : "PLY") + std::string(" every ") +
                         std::to_string(c.every) +
                         (c.rows == RowChoice::AllSteps ? " of all steps" : " of drawn steps"));
            const MeshOptions options{c.rows, c.every};
            const std::vector<render::Point3> expected = Thinned(Steps(), options);
            const std::uint64_t rows = c.rows == RowChoice::AllSteps
                                           ? Steps().points.size()
                                           : Steps().points.size() - Steps().firstDrawn;
            EXPECT_EQ(MeshWriter::ThinnedCount(rows, c.every), expected.size());
            // The announced row count is the true one, so the header written at the start is
            // already right and no replacement may come back.
            const Written written = Write(format, options, Steps(), rows);
            EXPECT_FALSE(written.patch.has_value());
            EXPECT_EQ(written.vertices, expected.size());
            ExpectPolyline(Parse(format, written.bytes), expected);
        }
    }
}

// Long polylines are split over "l" lines that share their end vertices.
TEST(MeshWriter, ObjLinesHoldAtMostAThousandIndices) {
    const Written written = Write(MeshFormat::Obj, {}, Steps());
    const Mesh mesh = ParseObj(written.bytes);
    // Five full lines cover 4995 edges. The remaining 4 need 5 indices, because the last line
    // starts by repeating the end vertex of the one before.
    ASSERT_EQ(mesh.lineLengths.size(), 6u);  // 4999 edges, 999 per line
    for (std::size_t k = 0; k < mesh.lineLengths.size(); ++k) {
        EXPECT_EQ(mesh.lineLengths[k], k + 1 < mesh.lineLengths.size() ? 1000u : 5u);
    }
}

TEST(MeshWriter, FewRowsMakeAPointOrNothing) {
    for (const MeshFormat format : {MeshFormat::Obj, MeshFormat::Ply}) {
        RecordedSteps steps = export_test::MadeSteps(0, {});
        EXPECT_EQ(Parse(format, Write(format, {}, steps).bytes).vertices.size(), 0u);
        steps = export_test::MadeSteps(1, {});
        const Mesh one = Parse(format, Write(format, {}, steps).bytes);
        // A single row gives one vertex and no edge.
        ExpectPolyline(one, steps.points);
        // The drawn steps of a render stopped in its transient: none.
        const Mesh drawn = Parse(format, Write(format, {RowChoice::DrawnSteps, 1}, steps).bytes);
        EXPECT_EQ(drawn.vertices.size(), 0u);
    }
}

TEST(MeshWriter, ThinnedCounts) {
    // For rows above 0 the count is (rows - 1) / every rounded up, plus 1. Of 6 rows, every 5
    // keeps rows 0 and 5, which makes 2; of 7 rows it keeps 0, 5 and the last, 6, which makes 3.
    // The largest values check that the arithmetic does not overflow 32 bits.
    const struct {
        std::uint64_t rows;
        std::int32_t every;
        std::uint64_t vertices;
    } cases[] = {{0, 1, 0},
                 {1, 1, 1},
                 {1, 5, 1},
                 {2, 5, 2},
                 {5, 5, 2},
                 {6, 5, 2},
                 {7, 5, 3},
                 {11, 5, 3},
                 {10, 1, 10},
                 {2147483647, 1, 2147483647},
                 {2147483647, 2147483647, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(MeshWriter::ThinnedCount(c.rows, c.every), c.vertices)
            << c.rows << " rows, every " << c.every;
    }
}

// The counts in a PLY header are known at the end: a header of the same length is given then
// when they differ from the announced ones.
TEST(MeshWriter, PlyHeaderIsRewrittenForARenderThatEndedEarly) {
    // A million rows are announced but only 5000 arrive. Every 10 keeps rows 0 to 4990, which are
    // 500, and the last row makes 501 vertices and 500 edges.
    const Written announced = Write(MeshFormat::Ply, {RowChoice::AllSteps, 10}, Steps(), 1000000);
    ASSERT_TRUE(announced.patch.has_value());
    EXPECT_EQ(announced.patch->size(), MeshWriter::PlyHeader(0, 0).size());
    // The header length must not depend on the number of digits in the counts, so the smallest and
    // the largest counts are both tried.
    EXPECT_EQ(announced.patch->size(), MeshWriter::PlyHeader(~0ull, ~0ull).size());
    const Mesh mesh = ParsePly(announced.bytes);
    EXPECT_EQ(mesh.header, *announced.patch);
    EXPECT_NE(mesh.header.find("\nelement vertex 501\n"), std::string::npos) << mesh.header;
    EXPECT_NE(mesh.header.find("\nelement edge 500\n"), std::string::npos) << mesh.header;
    ExpectPolyline(mesh, Thinned(Steps(), {RowChoice::AllSteps, 10}));
}

TEST(MeshWriter, BatchSizesDoNotChangeTheBytes) {
    const MeshOptions options{RowChoice::DrawnSteps, 3};
    for (const MeshFormat format : {MeshFormat::Obj, MeshFormat::Ply}) {
        // A batch size above the 5000 steps puts them all in one batch, the reference for the
        // others. Sizes 1 and 2 are below the thinning of 3, so some batches contribute no vertex
        // and the position has to carry over from one to the next.
        const std::string whole = Write(format, options, Steps(), 0, 100000).bytes;
        for (const std::size_t batchSize : {std::size_t{1}, std::size_t{2}, std::size_t{99}}) {
            EXPECT_EQ(Write(format, options, Steps(), 0, batchSize).bytes, whole)
                << "batches of " << batchSize;
        }
    }
}

TEST(MeshWriter, RefusesAThinningBelowOneAndARefusedBlock) {
    const auto sink = [](const void*, std::size_t) { return true; };
    EXPECT_THROW(MeshWriter(MeshFormat::Obj, {RowChoice::AllSteps, 0}, sink),
                 std::invalid_argument);
    EXPECT_THROW(MeshWriter(MeshFormat::Ply, {RowChoice::AllSteps, -3}, sink),
                 std::invalid_argument);
    const auto refusing = [](const void*, std::size_t) { return false; };
    // For PLY the refusal must already surface in the constructor, when the header is written.
    EXPECT_THROW(MeshWriter(MeshFormat::Ply, {}, refusing), rtl::EWriteError);
    MeshWriter obj(MeshFormat::Obj, {}, refusing);
    Replay(Steps(), 1024, [&](const render::StepBatch& b) { obj.Add(b); });
    // For OBJ neither the constructor nor Add may throw here; the refused block has to be reported
    // by Finish at the latest, so a caller must not skip that call.
    EXPECT_THROW((void)obj.Finish(), rtl::EWriteError);
}

}  // namespace
