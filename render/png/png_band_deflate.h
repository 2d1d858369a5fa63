// The image data of a PNG as one zlib stream made of bands of rows compressed apart, on every
// core, in the way pigz compresses large files: each band is a raw deflate stream primed with
// the last 32 KiB of the data before it and ended on a byte boundary by a sync flush (the last
// one by the final block), behind one zlib header and in front of an Adler-32 combined from
// the bands'.
//
// The bands depend only on the row size and count, never on the number of threads, so the
// same rows always give the same bytes. A picture of up to one band (about 2 MiB of rows) is
// compressed on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace render {

struct PngRows {
    std::int32_t count = 0;
    // Bytes of one row's samples, and of one pixel's: the distance the filters look back.
    std::size_t bytes = 0;
    std::size_t bytesPerPixel = 0;
    // Writes the samples of row y into `out` (`bytes` bytes) as PNG stores them, unfiltered.
    // Called for any row, possibly more than once and from several threads at the same time.
    std::function<void(std::int32_t y, std::uint8_t* out)> pack;
};

// Receives the stream in order, on the calling thread; it may throw to end the writing.
using CompressedBytes = std::function<void(const std::uint8_t* data, std::size_t size)>;

// Rows held in one band: whole rows of about 2 MiB, at least one. `storedRowBytes` counts the
// filter type byte.
std::int32_t PngRowsPerBand(std::size_t storedRowBytes) noexcept;

// The most memory DeflatePngRows takes for `rows` rows of `storedRowBytes` bytes (the filter
// byte counted) on up to `threadCount` threads: the compressed bands held until their turn and
// each thread's rows, batches and zlib state.
std::uint64_t PngDeflateBytes(std::size_t storedRowBytes, std::int32_t rows,
                              unsigned threadCount) noexcept;

// Filters (render/png/png_row_filter.h) and compresses the rows into `out` with up to `threadCount`
// threads (0 counts as 1). `keepGoing`, if given, is asked on the calling thread only: before each
// row that thread compresses, and every few milliseconds while other threads compress. False stops
// the writing, and the function returns false; the compressed bytes not yet handed on are dropped.
// A failure of zlib raises EPngError; an exception from `out` or `rows.pack` passes on once every
// thread has stopped.
bool DeflatePngRows(const PngRows& rows, unsigned threadCount,
                    const std::function<bool()>& keepGoing, const CompressedBytes& out);

}  // namespace render
