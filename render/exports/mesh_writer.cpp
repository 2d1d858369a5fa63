/*
 * Streams a trajectory as a mesh, in OBJ text or binary PLY, without holding its points. The
 * constructor writes the opening, Add writes every n-th chosen row as a vertex, and Finish adds
 * the last row if thinning skipped it, then the edges. A PLY header states its counts before the
 * data, so it goes out with the announced count; if the real one differs, Finish returns a
 * replacement header of the same length.
 */
#include "render/exports/mesh_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "render/pictures/shortest_double.h"

namespace render {

namespace {

// The longest piece written at once: a "v" line, or an "l" line's index.
constexpr std::size_t kPieceCapacity = 3 * kShortestTextCapacity + 8;
// A 64-bit index has at most 20 digits, and the space before it takes one more character.
constexpr std::size_t kIndexCapacity = 24;
static_assert(kIndexCapacity <= kPieceCapacity);

static_assert(std::endian::native == std::endian::little, "PLY data is written as stored");

// The last line has no line end here, so that padding added after it still belongs to the comment.
constexpr std::string_view kPlyIntro =
    "ply\n"
    "format binary_little_endian 1.0\n"
    "comment trajectory of a Quivvel render: the stored points, each joined to the next";
constexpr std::string_view kPlyProperties =
    "property double x\n"
    "property double y\n"
    "property double z\n";
constexpr std::string_view kPlyEdgeProperties =
    "property int vertex1\n"
    "property int vertex2\n"
    "end_header\n";

std::string PlyHeaderPadded(std::uint64_t vertices, std::uint64_t edges, std::size_t padding) {
    std::string header(kPlyIntro);
    header.append(padding, ' ');  // the intro comment takes the slack
    header += "\nelement vertex " + std::to_string(vertices) + "\n";
    header += kPlyProperties;
    header += "element edge " + std::to_string(edges) + "\n";
    header += kPlyEdgeProperties;
    return header;
}

}  // namespace

// How many vertices Add and Finish together write for this many rows: the multiples of `every`,
// plus the last row if it is not one. With every = 3, 10 rows keep 0, 3, 6 and 9, so 4; 11 rows
// keep row 10 too, so 5.
std::uint64_t MeshWriter::ThinnedCount(std::uint64_t rows, std::int32_t every) noexcept {
    if (rows == 0 || every < 1) {
        return 0;
    }
    const auto step = static_cast<std::uint64_t>(every);
    const std::uint64_t last = rows - 1;
    return last / step + 1 + (last % step != 0 ? 1 : 0);
}

// Pads every header to the length it would have with two 20-digit counts, so one can overwrite
// another without moving the data behind it. For 5 vertices and 4 edges that is 19 + 19 = 38
// spaces.
std::string MeshWriter::PlyHeader(std::uint64_t vertices, std::uint64_t edges) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const std::size_t length = PlyHeaderPadded(kMax, kMax, 0).size();
    const std::size_t unpadded = PlyHeaderPadded(vertices, edges, 0).size();
    return PlyHeaderPadded(vertices, edges, length - unpadded);
}

MeshWriter::MeshWriter(MeshFormat format, const MeshOptions& options, ByteSink sink,
                       std::uint64_t announcedRows)
    : format_(format), options_(options), out_(std::move(sink), kPieceCapacity) {
    // Add takes remainders by this number, so zero must not get past here.
    if (options_.every < 1) {
        throw std::invalid_argument("a mesh keeps every n-th point for n of 1 or more, not " +
                                    std::to_string(options_.every));
    }
    if (format_ == MeshFormat::Ply) {
        announcedVertices_ = ThinnedCount(announcedRows, options_.every);
        const std::string header =
            PlyHeader(announcedVertices_, announcedVertices_ > 0 ? announcedVertices_ - 1 : 0);
        out_.Append(header.data(), header.size());
        out_.Flush();  // on its own, as the one a patch replaces
    } else {
        constexpr std::string_view kIntro = "# trajectory of a Quivvel render\n";
        out_.Append(kIntro.data(), kIntro.size());
    }
}

void MeshWriter::Add(const StepBatch& batch) {
    sequence_.Check(batch, false);
    const StepBatch rows = ChosenRows(batch, options_.rows);
    const auto every = static_cast<std::uint64_t>(options_.every);
    for (const Point3& p : rows.points) {
        // `rows_` runs on across batches and counts only the chosen rows, so the spacing does not
        // restart with a batch. Row 0 is always kept.
        lastRowKept_ = rows_ % every == 0;
        if (lastRowKept_) {
            Vertex(p);
        }
        // Copied because Finish may have to write this point after its batch is gone.
        lastRow_ = p;
        ++rows_;
    }
}

std::optional<std::string> MeshWriter::Finish() {
    if (rows_ > 0 && !lastRowKept_) {
        Vertex(lastRow_);
        lastRowKept_ = true;
    }
    // Edges come after the last vertex, in the order the PLY header declares them, and need the
    // final vertex count.
    Edges();
    out_.Flush();
    // OBJ states no counts, so its opening never needs replacing.
    if (format_ == MeshFormat::Obj || vertices_ == announcedVertices_) {
        return std::nullopt;
    }
    return PlyHeader(vertices_, vertices_ > 0 ? vertices_ - 1 : 0);
}

void MeshWriter::Vertex(const Point3& p) {
    char* out = out_.Room();
    if (format_ == MeshFormat::Obj) {
        *out++ = 'v';
        *out++ = ' ';
        out = WriteShortest(out, p.x);
        *out++ = ' ';
        out = WriteShortest(out, p.y);
        *out++ = ' ';
        out = WriteShortest(out, p.z);
        *out++ = '\n';
    } else {
        // Gathered into an array so that the 24 bytes follow the header's x, y, z order whatever
        // the layout of the point type.
        const double xyz[3] = {p.x, p.y, p.z};
        std::memcpy(out, xyz, sizeof xyz);
        out += sizeof xyz;
    }
    out_.Advance(out);
    ++vertices_;
}

// Each vertex joined to the next: for OBJ in "l" lines that overlap by one index, so the
// polyline stays connected across them; for PLY as pairs of 32-bit indices.
void MeshWriter::Edges() {
    if (vertices_ < 2) {
        return;
    }
    if (format_ == MeshFormat::Ply) {
        // PLY numbers vertices from 0, so the highest index is the count less one: 2^31 vertices
        // still pass. The check precedes the first edge, which keeps the casts below in range.
        if (vertices_ - 1 > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) {
            throw std::length_error("a PLY edge holds vertex numbers of at most 2^31 - 1");
        }
        for (std::uint64_t k = 0; k + 1 < vertices_; ++k) {
            const std::int32_t pair[2] = {static_cast<std::int32_t>(k),
                                          static_cast<std::int32_t>(k + 1)};
            char* out = out_.Room();
            std::memcpy(out, pair, sizeof pair);
            out_.Advance(out + sizeof pair);
        }
        return;
    }
    // OBJ numbers its vertices from 1.
    for (std::uint64_t first = 1; first < vertices_; first += kObjIndicesPerLine - 1) {
        // If a line held 4 indices, 10 vertices would give 1 to 4, 4 to 7 and 7 to 10. The loop
        // then stops at first = 10, so no line has a lone index.
        const std::uint64_t last =
            std::min<std::uint64_t>(first + kObjIndicesPerLine - 1, vertices_);
        char* out = out_.Room();
        *out++ = 'l';
        out_.Advance(out);
        // Room is asked for again at each index, since the writer was set up for pieces of
        // `kPieceCapacity`, not for a whole line.
        for (std::uint64_t index = first; index <= last; ++index) {
            out = out_.Room();
            *out++ = ' ';
            out_.Advance(std::to_chars(out, out + kIndexCapacity - 1, index).ptr);
        }
        out = out_.Room();
        *out++ = '\n';
        out_.Advance(out);
    }
}

}  // namespace render
