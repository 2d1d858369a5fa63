/*
 * Writes batches of steps as rows of coordinates, either CSV text or a .npy array of doubles, with
 * pixel positions if asked. Each Add checks the whole batch against the sequence, cuts it to the
 * chosen rows and puts them into a buffer that goes to the sink about 1 MiB at a time. Finish must
 * follow the last Add, since it sends the rows still buffered. The .npy header goes out at
 * construction with an announced row count, and Finish returns a replacement if the count turned
 * out different.
 */
#include "render/points_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "render/npy_writer.h"
#include "render/shortest_double.h"
#include "rtl/exceptions.h"

namespace render {

namespace {

// Blocks of about 1 MiB: few enough sink calls to vanish beside the render, and little memory.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// "-2147483648" and the like.
constexpr std::size_t kIntegerCapacity = 12;
// Three coordinates, two positions, four commas and the newline.
constexpr std::size_t kCsvRowCapacity = 3 * kShortestTextCapacity + 2 * kIntegerCapacity + 5;

// The stored points are copied into the array as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the .npy data is written as stored");
static_assert(sizeof(Point3) == 3 * sizeof(double), "a point is three packed doubles");

// A size of 0 never reaches the sink, so flushing an empty buffer does nothing. A refusal becomes
// an exception.
void Put(const ByteSink& sink, const void* data, std::size_t size) {
    if (size != 0 && !sink(data, size)) {
        throw rtl::EWriteError(std::string(rtl::kStreamWriteError));
    }
}

std::uint64_t Columns(const PointsOptions& options) noexcept {
    return options.withPixels ? 5 : 3;
}

}  // namespace

// Drops the steps before the first drawn one unless all are wanted. The result is a view into the
// batch's own data, and its step number moves along: 10 points from step 100 with firstDrawn 3
// give 7 rows from step 103.
StepBatch ChosenRows(const StepBatch& batch, RowChoice rows) noexcept {
    if (rows == RowChoice::AllSteps) {
        return batch;
    }
    // A firstDrawn past the end is held to the size, which gives an empty batch; subspan with a
    // larger offset would be undefined.
    const std::size_t first = std::min(batch.firstDrawn, batch.points.size());
    StepBatch chosen;
    chosen.firstStep =
        static_cast<std::int32_t>(batch.firstStep + static_cast<std::int64_t>(first));
    chosen.points = batch.points.subspan(first);
    chosen.pixels = batch.pixels.empty() ? batch.pixels : batch.pixels.subspan(first);
    // The cut batch begins with its first drawn step, so cutting it again removes nothing.
    chosen.firstDrawn = 0;
    return chosen;
}

// The first batch may start at any step; each later one must start where the last ended, so 10
// points from step 100 must be followed by step 110. A refused batch throws before nextStep_
// changes.
void BatchSequence::Check(const StepBatch& batch, bool needsPixels) {
    if (nextStep_ && batch.firstStep != *nextStep_) {
        throw std::invalid_argument("step batches out of order: step " +
                                    std::to_string(batch.firstStep) + " follows step " +
                                    std::to_string(*nextStep_ - 1));
    }
    if (!batch.pixels.empty() && batch.pixels.size() != batch.points.size()) {
        throw std::invalid_argument("a step batch holds positions for only some of its steps");
    }
    if (needsPixels && batch.pixels.empty() && !batch.points.empty()) {
        throw std::invalid_argument("the steps have no positions in the image to write");
    }
    // Added in 64 bits, because a batch ending at step 2147483647 leaves a next step that 32 bits
    // cannot hold.
    nextStep_ = std::int64_t{batch.firstStep} + static_cast<std::int64_t>(batch.points.size());
}

// The buffer is one row longer than a block, so a whole row fits whenever used_ is below
// kBlockBytes. The heading line is only buffered here; with no rows at all, Finish sends it.
CsvPointsWriter::CsvPointsWriter(const PointsOptions& options, ByteSink sink)
    : options_(options), sink_(std::move(sink)), buffer_(kBlockBytes + kCsvRowCapacity) {
    const std::string_view header = options_.withPixels ? "x,y,z,px,py\n" : "x,y,z\n";
    std::memcpy(buffer_.data(), header.data(), header.size());
    used_ = header.size();
}

void CsvPointsWriter::Add(const StepBatch& batch) {
    // The check takes the uncut batch: after the cut firstStep may have moved, and the sequence
    // would see a gap.
    sequence_.Check(batch, options_.withPixels);
    const StepBatch rows = ChosenRows(batch, options_.rows);
    for (std::size_t k = 0; k < rows.points.size(); ++k) {
        char* out = buffer_.data() + used_;
        const Point3& p = rows.points[k];
        out = WriteShortest(out, p.x);
        *out++ = ',';
        out = WriteShortest(out, p.y);
        *out++ = ',';
        out = WriteShortest(out, p.z);
        if (options_.withPixels) {
            *out++ = ',';
            // The result's error code is not looked at: the longest 32-bit number, -2147483648,
            // takes 11 of the 12 characters allowed.
            out = std::to_chars(out, out + kIntegerCapacity, rows.pixels[k].x).ptr;
            *out++ = ',';
            out = std::to_chars(out, out + kIntegerCapacity, rows.pixels[k].y).ptr;
        }
        *out++ = '\n';
        used_ = static_cast<std::size_t>(out - buffer_.data());
        // Testing after each row keeps used_ below a block when the next row starts, which the
        // unchecked writes above depend on.
        if (used_ >= kBlockBytes) {
            Flush();
        }
    }
    rows_ += rows.points.size();
}

void CsvPointsWriter::Finish() {
    Flush();
}

void CsvPointsWriter::Flush() {
    Put(sink_, buffer_.data(), used_);
    used_ = 0;
}

NpyPointsWriter::NpyPointsWriter(const PointsOptions& options, ByteSink sink,
                                 std::uint64_t announcedRows)
    : options_(options),
      sink_(std::move(sink)),
      announcedRows_(announcedRows),
      buffer_(kBlockBytes / sizeof(double)) {
    // The longest header of this shape sets the length of every header written.
    const std::array<std::uint64_t, 2> longest{std::numeric_limits<std::uint64_t>::max(),
                                               Columns(options_)};
    // A count of 18446744073709551615 has the most digits. Padding to its length keeps the data at
    // the same offset for any count, so one header can replace another. This must be set before
    // HeaderFor is called.
    headerSize_ = NpyHeader("<f8", longest).size();
    const std::string header = HeaderFor(announcedRows_);
    Put(sink_, header.data(), header.size());
}

std::string NpyPointsWriter::HeaderFor(std::uint64_t rows) const {
    const std::array<std::uint64_t, 2> shape{rows, Columns(options_)};
    return NpyHeader("<f8", shape, headerSize_);
}

void NpyPointsWriter::Add(const StepBatch& batch) {
    sequence_.Check(batch, options_.withPixels);
    const StepBatch rows = ChosenRows(batch, options_.rows);
    const std::size_t capacity = buffer_.size();
    if (!options_.withPixels) {
        // The points are already the rows, three doubles each, copied as bytes.
        const auto* from = reinterpret_cast<const unsigned char*>(rows.points.data());
        std::size_t left = rows.points.size() * 3;
        while (left > 0) {
            // A block may end inside a point: 131072 doubles hold 43690 points and then the x and
            // y of the next. Its z opens the next block, and the file stays one unbroken run.
            const std::size_t n = std::min(left, capacity - used_);
            std::memcpy(buffer_.data() + used_, from, n * sizeof(double));
            used_ += n;
            from += n * sizeof(double);
            left -= n;
            if (used_ == capacity) {
                Flush();
            }
        }
    } else {
        // Here blocks hold whole rows: 131072 / 5 gives 26214 rows, or 131070 doubles, and the
        // last two places stay unused. With used_ a multiple of 5 below that limit, the five
        // writes always fit.
        const std::size_t rowsPerBlock = capacity / 5;
        for (std::size_t k = 0; k < rows.points.size(); ++k) {
            double* out = buffer_.data() + used_;
            out[0] = rows.points[k].x;
            out[1] = rows.points[k].y;
            out[2] = rows.points[k].z;
            out[3] = rows.pixels[k].x;
            out[4] = rows.pixels[k].y;
            used_ += 5;
            if (used_ >= rowsPerBlock * 5) {
                Flush();
            }
        }
    }
    rows_ += rows.points.size();
}

// The sink only takes data in sequence, so a wrong announced count cannot be mended here. The
// header returned has the same length as the first and is meant to go over it at the start of the
// file.
std::optional<std::string> NpyPointsWriter::Finish() {
    Flush();
    if (rows_ == announcedRows_) {
        return std::nullopt;
    }
    return HeaderFor(rows_);
}

void NpyPointsWriter::Flush() {
    Put(sink_, buffer_.data(), used_ * sizeof(double));
    used_ = 0;
}

}  // namespace render
