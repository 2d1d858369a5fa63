// The trajectory's points as data files: CSV text and NumPy .npy arrays, one row per step,
// written while the render runs. Both take the render's step batches in order and hand their
// bytes to a sink in large blocks, so memory stays the same however many steps there are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/byte_sink.h"
#include "render/engine/step_batch.h"
#include "render/pictures/block_writer.h"

namespace render {

// Which steps become rows: every computed step (row i is the point step i stored; the start
// point is no row), or only the drawn ones, from the first step after the transient on.
enum class RowChoice { AllSteps, DrawnSteps };

struct PointsOptions {
    RowChoice rows = RowChoice::AllSteps;
    // Each row also holds the step's position in the image (px, py). Only for renders that
    // place their points: a batch without positions is refused.
    bool withPixels = false;
};

// The part of `batch` that `rows` takes, as a batch of its own whose steps are all rows
// (firstDrawn 0 when drawn steps are chosen).
StepBatch ChosenRows(const StepBatch& batch, RowChoice rows) noexcept;

// "x,y,z" (",px,py" with positions) and a row per step: each coordinate in its shortest text
// that reads back to the same double ("0.1", "-12.5", "1e+300"), "." as the decimal point,
// positions as integers, lines ended by "\n".
class CsvPointsWriter {
  public:
    CsvPointsWriter(const PointsOptions& options, ByteSink sink);

    // Throws EWriteError "Stream write error" when the sink refuses a block, and
    // std::invalid_argument for batches out of order or without positions asked for.
    void Add(const StepBatch& batch);
    // Hands the last block to the sink.
    void Finish();

    std::uint64_t Rows() const noexcept { return rows_; }

  private:
    PointsOptions options_;
    BlockWriter out_;
    BatchSequence sequence_;
    std::uint64_t rows_ = 0;
};

// A C-order array of little-endian doubles ('<f8') of shape (rows, 3), or (rows, 5) with the
// positions (stored as doubles too), as numpy.load reads it.
//
// The number of rows is known only at the end (a failing step ends the render early), so the
// header is written first with `announcedRows` and padded to the length of the longest header
// this shape can have; Finish gives the header for the rows actually written when that one
// differs, to be stored over the first at offset 0 (see WriteFileSafelyPatched). A target
// that cannot be patched (a pipe) is right as long as the announced rows were all written.
class NpyPointsWriter {
  public:
    NpyPointsWriter(const PointsOptions& options, ByteSink sink, std::uint64_t announcedRows = 0);

    // Throws as CsvPointsWriter::Add does.
    void Add(const StepBatch& batch);
    // Hands the last block to the sink; then the header to store at offset 0, or nothing when
    // the one written first holds.
    [[nodiscard]] std::optional<std::string> Finish();

    std::uint64_t Rows() const noexcept { return rows_; }
    std::size_t HeaderSize() const noexcept { return headerSize_; }
    // The header for `rows` rows of this writer's shape, padded like the one written first.
    std::string HeaderFor(std::uint64_t rows) const;

  private:
    PointsOptions options_;
    BlockWriter out_;
    BatchSequence sequence_;
    std::uint64_t announcedRows_;
    std::size_t headerSize_ = 0;
    std::uint64_t rows_ = 0;
};

}  // namespace render
