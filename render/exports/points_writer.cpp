/*
 * Turns batches of trajectory steps into CSV lines or .npy rows. Each Add has the batch checked
 * against the sequence, cuts it to the chosen rows, appends their bytes to a block buffer that
 * feeds the sink, and counts them. Finish must come last, since it flushes what the buffer still
 * holds; for .npy it also compares the count with the announced one.
 */
#include "render/exports/points_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "render/pictures/npy_writer.h"
#include "render/pictures/shortest_double.h"

namespace render {

namespace {

// "-2147483648" and the like.
constexpr std::size_t kIntegerCapacity = 12;
// Three coordinates, two positions, four commas and the newline.
constexpr std::size_t kCsvRowCapacity = 3 * kShortestTextCapacity + 2 * kIntegerCapacity + 5;
// A row of the .npy array with positions.
constexpr std::size_t kNpyRowBytes = 5 * sizeof(double);

// The stored points are copied into the array as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the .npy data is written as stored");
static_assert(sizeof(Point3) == 3 * sizeof(double), "a point is three packed doubles");

std::uint64_t Columns(const PointsOptions& options) noexcept {
    return options.withPixels ? 5 : 3;
}

}  // namespace

StepBatch ChosenRows(const StepBatch& batch, RowChoice rows) noexcept {
    if (rows == RowChoice::AllSteps) {
        return batch;
    }
    // A firstDrawn past the end is cut to the batch's size, which gives an empty batch instead of
    // an undefined subspan. With firstStep 200, firstDrawn 30 and 100 points, the result starts at
    // step 230 and holds 70 points.
    const std::size_t first = std::min(batch.firstDrawn, batch.points.size());
    StepBatch chosen;
    chosen.firstStep =
        static_cast<std::int32_t>(batch.firstStep + static_cast<std::int64_t>(first));
    chosen.points = batch.points.subspan(first);
    // Cut by the same amount as the points, so that pixels[k] still belongs to points[k]. A batch
    // without positions keeps its empty span, which has nothing to skip.
    chosen.pixels = batch.pixels.empty() ? batch.pixels : batch.pixels.subspan(first);
    chosen.firstDrawn = 0;
    return chosen;
}

CsvPointsWriter::CsvPointsWriter(const PointsOptions& options, ByteSink sink)
    : options_(options), out_(std::move(sink), kCsvRowCapacity) {
    const std::string_view header = options_.withPixels ? "x,y,z,px,py\n" : "x,y,z\n";
    out_.Append(header.data(), header.size());
}

void CsvPointsWriter::Add(const StepBatch& batch) {
    // The whole batch is checked before the cut, so the sequence also sees the steps that make no
    // row.
    sequence_.Check(batch, options_.withPixels);
    const StepBatch rows = ChosenRows(batch, options_.rows);
    for (std::size_t k = 0; k < rows.points.size(); ++k) {
        // The row is written without bounds checks, relying on the row capacity given to out_ at
        // construction; Advance then records where the row ended.
        char* out = out_.Room();
        const Point3& p = rows.points[k];
        out = WriteShortest(out, p.x);
        *out++ = ',';
        out = WriteShortest(out, p.y);
        *out++ = ',';
        out = WriteShortest(out, p.z);
        if (options_.withPixels) {
            *out++ = ',';
            out = std::to_chars(out, out + kIntegerCapacity, rows.pixels[k].x).ptr;
            *out++ = ',';
            out = std::to_chars(out, out + kIntegerCapacity, rows.pixels[k].y).ptr;
        }
        *out++ = '\n';
        out_.Advance(out);
    }
    rows_ += rows.points.size();
}

void CsvPointsWriter::Finish() {
    out_.Flush();
}

NpyPointsWriter::NpyPointsWriter(const PointsOptions& options, ByteSink sink,
                                 std::uint64_t announcedRows)
    : options_(options), out_(std::move(sink), kNpyRowBytes), announcedRows_(announcedRows) {
    // The longest header of this shape sets the length of every header written.
    const std::array<std::uint64_t, 2> longest{std::numeric_limits<std::uint64_t>::max(),
                                               Columns(options_)};
    // HeaderFor pads to this size, so it must be set before the first call below. The largest
    // count has 20 digits, so headers for 7 rows and for 7 million come out equally long.
    headerSize_ = NpyHeader("<f8", longest).size();
    const std::string header = HeaderFor(announcedRows_);
    out_.Append(header.data(), header.size());
    out_.Flush();  // on its own, as the one a patch replaces
}

std::string NpyPointsWriter::HeaderFor(std::uint64_t rows) const {
    const std::array<std::uint64_t, 2> shape{rows, Columns(options_)};
    return NpyHeader("<f8", shape, headerSize_);
}

void NpyPointsWriter::Add(const StepBatch& batch) {
    sequence_.Check(batch, options_.withPixels);
    const StepBatch rows = ChosenRows(batch, options_.rows);
    if (!options_.withPixels) {
        // The points are already the rows, three doubles each, copied as bytes.
        out_.Append(rows.points.data(), rows.points.size() * sizeof(Point3));
    } else {
        for (std::size_t k = 0; k < rows.points.size(); ++k) {
            // An .npy array has a single element type, so the positions become doubles like the
            // coordinates: 5 * 8 = 40 bytes a row.
            const double row[5] = {rows.points[k].x, rows.points[k].y, rows.points[k].z,
                                   static_cast<double>(rows.pixels[k].x),
                                   static_cast<double>(rows.pixels[k].y)};
            char* out = out_.Room();
            std::memcpy(out, row, sizeof row);
            out_.Advance(out + sizeof row);
        }
    }
    rows_ += rows.points.size();
}

std::optional<std::string> NpyPointsWriter::Finish() {
    out_.Flush();
    // With 1000 rows announced and 640 written, the caller gets a header for 640. With the default
    // of 0 announced, writing even one row calls for a new header.
    if (rows_ == announcedRows_) {
        return std::nullopt;
    }
    return HeaderFor(rows_);
}

}  // namespace render
