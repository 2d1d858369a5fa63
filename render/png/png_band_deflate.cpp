#include "render/png/png_band_deflate.h"

#include <pthread.h>
#include <signal.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "render/png/png_row_filter.h"
#include "render/png/png_writer.h"

namespace render {

namespace {

// Large enough that the bands make files only about 0.1 % larger than one stream would, and
// that compressing a band outweighs handing it between threads; small enough that an
// 8000x8000 picture makes about a hundred bands to share out.
constexpr std::size_t kBandBytes = std::size_t{2} << 20;
// Deflate looks back at most this far, so this much of the data before a band is all the
// priming it can use.
constexpr std::size_t kWindowBytes = std::size_t{32} << 10;
// Rows go to deflate in batches of about this size: one call per row of a narrow picture
// would cost more than the row.
constexpr std::size_t kBatchBytes = std::size_t{64} << 10;
constexpr std::size_t kOutputBytes = std::size_t{64} << 10;
// zlib's and libpng's default level.
constexpr int kLevel = 6;
// CMF 0x78 (deflate, 32 KiB window), FLG 0x9C (the default level, no preset dictionary).
constexpr std::array<std::uint8_t, 2> kZlibHeader{0x78, 0x9C};
// How often the calling thread asks whether to go on while other threads compress.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

struct BandPlan {
    std::int32_t rowsPerBand = 1;
    std::int32_t bandCount = 0;
    std::int32_t rowCount = 0;

    std::int32_t First(std::int32_t band) const noexcept { return band * rowsPerBand; }
    std::int32_t End(std::int32_t band) const noexcept {
        return std::min(rowCount, First(band) + rowsPerBand);
    }
    bool IsLast(std::int32_t band) const noexcept { return band + 1 == bandCount; }
};

BandPlan PlanBands(const PngRows& rows) noexcept {
    BandPlan plan;
    plan.rowsPerBand = PngRowsPerBand(rows.bytes + 1);
    plan.rowCount = rows.count;
    plan.bandCount = static_cast<std::int32_t>((std::int64_t{rows.count} + plan.rowsPerBand - 1) /
                                               plan.rowsPerBand);
    return plan;
}

// One raw deflate stream, reset for every band it compresses.
class BandCompressor {
  public:
    BandCompressor() {
        // A raw stream (negative window bits): the bands share the one zlib header.
        if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw EPngError("zlib: insufficient memory");
        }
    }
    BandCompressor(const BandCompressor&) = delete;
    BandCompressor& operator=(const BandCompressor&) = delete;
    ~BandCompressor() { deflateEnd(&stream_); }

    // Compresses one band into `out` and gives the Adler-32 of its rows; false when
    // `rowCheck`, asked before each row, stops it.
    bool Compress(const PngRows& rows, const BandPlan& plan, std::int32_t band,
                  const std::function<bool()>& rowCheck, const CompressedBytes& out, uLong& adler) {
        deflateReset(&stream_);
        const std::size_t stored = rows.bytes + 1;
        current_.resize(rows.bytes);
        previous_.resize(rows.bytes);
        const std::int32_t first = plan.First(band);
        if (first > 0) {
            Prime(rows, first);
        } else {
            std::fill(previous_.begin(), previous_.end(), std::uint8_t{0});
        }
        adler = adler32(0, nullptr, 0);
        const std::size_t rowsPerBatch = std::max<std::size_t>(1, kBatchBytes / stored);
        input_.resize(rowsPerBatch * stored);
        output_.resize(kOutputBytes);
        const std::int32_t end = plan.End(band);
        for (std::int32_t y = first; y < end;) {
            std::size_t filled = 0;
            for (; y < end && filled < input_.size(); ++y) {
                if (rowCheck && !rowCheck()) {
                    return false;
                }
                FilterNext(rows, y, input_.data() + filled);
                filled += stored;
            }
            adler = adler32_z(adler, input_.data(), filled);
            // A sync flush ends the band on a byte boundary with the final-block bit clear, so
            // the next band's blocks follow on directly.
            const int flush = y < end ? Z_NO_FLUSH : plan.IsLast(band) ? Z_FINISH : Z_SYNC_FLUSH;
            Deflate(input_.data(), filled, flush, out);
        }
        return true;
    }

  private:
    // Row y filtered against the row before it, which previous_ holds; then it holds row y.
    void FilterNext(const PngRows& rows, std::int32_t y, std::uint8_t* out) {
        rows.pack(y, current_.data());
        const PngFilter filter =
            ChoosePngFilter(current_.data(), previous_.data(), rows.bytes, rows.bytesPerPixel);
        FilterPngRow(filter, current_.data(), previous_.data(), rows.bytes, rows.bytesPerPixel,
                     out);
        current_.swap(previous_);
    }

    // The decompressor still holds the data before the band in its window, so matches may
    // reach back into it; the band is compressed as if it had just been seen. Leaves the row
    // before the band in previous_.
    void Prime(const PngRows& rows, std::int32_t firstRow) {
        const std::size_t stored = rows.bytes + 1;
        const std::size_t wanted =
            std::min(kWindowBytes, static_cast<std::size_t>(firstRow) * stored);
        const auto rowsNeeded = static_cast<std::int32_t>((wanted + stored - 1) / stored);
        const std::int32_t start = firstRow - rowsNeeded;
        if (start > 0) {
            rows.pack(start - 1, previous_.data());
        } else {
            std::fill(previous_.begin(), previous_.end(), std::uint8_t{0});
        }
        dictionary_.resize(static_cast<std::size_t>(rowsNeeded) * stored);
        for (std::int32_t i = 0; i < rowsNeeded; ++i) {
            FilterNext(rows, start + i, dictionary_.data() + static_cast<std::size_t>(i) * stored);
        }
        deflateSetDictionary(&stream_, dictionary_.data() + dictionary_.size() - wanted,
                             static_cast<uInt>(wanted));
    }

    void Deflate(std::uint8_t* data, std::size_t size, int flush, const CompressedBytes& out) {
        stream_.next_in = data;
        stream_.avail_in = static_cast<uInt>(size);
        do {
            stream_.next_out = output_.data();
            stream_.avail_out = static_cast<uInt>(output_.size());
            if (deflate(&stream_, flush) == Z_STREAM_ERROR) {
                throw EPngError("zlib: the stream state is broken");
            }
            const std::size_t produced = output_.size() - stream_.avail_out;
            if (produced > 0) {
                out(output_.data(), produced);
            }
        } while (stream_.avail_out == 0);
    }

    z_stream stream_{};
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> previous_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    std::vector<std::uint8_t> dictionary_;
};

std::uint32_t Combine(uLong adler, uLong bandAdler, const BandPlan& plan, std::int32_t band,
                      std::size_t storedRowBytes) {
    const auto length = static_cast<z_off_t>(
        static_cast<std::size_t>(plan.End(band) - plan.First(band)) * storedRowBytes);
    return static_cast<std::uint32_t>(adler32_combine(adler, bandAdler, length));
}

void PutTrailer(std::uint32_t adler, const CompressedBytes& out) {
    const std::array<std::uint8_t, 4> trailer{
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    out(trailer.data(), trailer.size());
}

bool DeflateOnThisThread(const PngRows& rows, const BandPlan& plan,
                         const std::function<bool()>& keepGoing, const CompressedBytes& out) {
    BandCompressor compressor;
    out(kZlibHeader.data(), kZlibHeader.size());
    uLong adler = adler32(0, nullptr, 0);
    for (std::int32_t band = 0; band < plan.bandCount; ++band) {
        uLong bandAdler = 0;
        if (!compressor.Compress(rows, plan, band, keepGoing, out, bandAdler)) {
            return false;
        }
        adler = Combine(adler, bandAdler, plan, band, rows.bytes + 1);
    }
    PutTrailer(static_cast<std::uint32_t>(adler), out);
    return true;
}

// The bands shared between the worker threads, which take them in order, and the calling
// thread, which hands them on in order. Workers run at most a few bands ahead of it, so the
// compressed bands held at once stay few.
class BandBoard {
  public:
    struct Band {
        bool done = false;
        std::vector<std::uint8_t> bytes;
        uLong adler = 0;
    };

    BandBoard(const PngRows& rows, const BandPlan& plan, std::int32_t bandsAhead)
        : rows_(rows), plan_(plan), bandsAhead_(bandsAhead), bands_(plan.bandCount) {}

    void Work() noexcept {
        try {
            BandCompressor compressor;
            const std::function<bool()> rowCheck = [this] {
                return !stopping_.load(std::memory_order_relaxed);
            };
            for (;;) {
                std::int32_t band = 0;
                {
                    std::unique_lock lock(mutex_);
                    workReady_.wait(lock, [this] {
                        return stopping_ || nextToTake_ >= plan_.bandCount ||
                               nextToTake_ < nextToHandOn_ + bandsAhead_;
                    });
                    if (stopping_ || nextToTake_ >= plan_.bandCount) {
                        return;
                    }
                    band = nextToTake_++;
                }
                Band result;
                const CompressedBytes keep = [&result](const std::uint8_t* data, std::size_t size) {
                    result.bytes.insert(result.bytes.end(), data, data + size);
                };
                if (!compressor.Compress(rows_, plan_, band, rowCheck, keep, result.adler)) {
                    return;
                }
                result.done = true;
                {
                    std::lock_guard lock(mutex_);
                    bands_[static_cast<std::size_t>(band)] = std::move(result);
                }
                bandDone_.notify_one();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stopping_ = true;
            }
            workReady_.notify_all();
            bandDone_.notify_all();
        }
    }

    // Waits for the band, asking `keepGoing` every poll interval; nothing when told to stop.
    // A worker's failure is raised here.
    std::optional<Band> Take(std::int32_t band, const std::function<bool()>& keepGoing) {
        auto& slot = bands_[static_cast<std::size_t>(band)];
        for (;;) {
            if (keepGoing && !keepGoing()) {
                return std::nullopt;
            }
            std::unique_lock lock(mutex_);
            if (bandDone_.wait_for(lock, kPollInterval, [&] { return slot.done || failure_; })) {
                if (failure_) {
                    std::rethrow_exception(failure_);
                }
                Band taken = std::move(slot);
                slot = Band{};
                nextToHandOn_ = band + 1;
                lock.unlock();
                workReady_.notify_all();
                return taken;
            }
        }
    }

    void Stop() noexcept {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workReady_.notify_all();
    }

  private:
    const PngRows& rows_;
    const BandPlan& plan_;
    const std::int32_t bandsAhead_;
    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable bandDone_;
    std::atomic<bool> stopping_ = false;
    std::int32_t nextToTake_ = 0;
    std::int32_t nextToHandOn_ = 0;
    std::vector<Band> bands_;
    std::exception_ptr failure_;
};

// Ctrl+C's handler must run on the calling thread, the one that asks whether to go on:
// threads started while this lives block every signal.
class SignalsBlocked {
  public:
    SignalsBlocked() noexcept {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  private:
    sigset_t previous_{};
};

// Stops the board and joins its workers however the calling thread leaves.
class Workers {
  public:
    Workers(BandBoard& board, unsigned count) : board_(board) {
        const SignalsBlocked blocked;
        try {
            for (unsigned i = 0; i < count; ++i) {
                threads_.emplace_back([&board] { board.Work(); });
            }
        } catch (const std::system_error&) {
            // The threads that did start share the bands out between them.
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        board_.Stop();
        threads_.clear();
    }

    std::size_t Count() const noexcept { return threads_.size(); }

  private:
    BandBoard& board_;
    std::vector<std::jthread> threads_;
};

}  // namespace

std::int32_t PngRowsPerBand(std::size_t storedRowBytes) noexcept {
    const std::size_t rows =
        std::max<std::size_t>(1, (kBandBytes + storedRowBytes - 1) / storedRowBytes);
    return static_cast<std::int32_t>(std::min<std::size_t>(rows, INT32_MAX));
}

std::uint64_t PngDeflateBytes(std::size_t storedRowBytes, std::int32_t rows,
                              unsigned threadCount) noexcept {
    // zlib's deflate state at level 6 with the default memLevel, with room to spare.
    constexpr std::uint64_t kZlibStateBytes = std::uint64_t{512} << 10;
    const std::uint64_t rowBytes = std::max<std::uint64_t>(storedRowBytes, 1);
    const std::int32_t rowsPerBand = PngRowsPerBand(storedRowBytes);
    const std::uint64_t bands =
        (static_cast<std::uint64_t>(std::max(rows, 1)) + rowsPerBand - 1) / rowsPerBand;
    const std::uint64_t workers = std::clamp<std::uint64_t>(threadCount, 1, bands);
    // A compressed band is at most a little larger than its rows.
    const std::uint64_t band = rowBytes * static_cast<std::uint64_t>(rowsPerBand) * 1001 / 1000 +
                               kOutputBytes + kWindowBytes;
    const std::uint64_t perWorker =
        2 * rowBytes + kBatchBytes + rowBytes + kOutputBytes + kWindowBytes + kZlibStateBytes;
    const std::uint64_t held = workers > 1 ? 2 * workers * band : band;
    return held + workers * perWorker;
}

bool DeflatePngRows(const PngRows& rows, unsigned threadCount,
                    const std::function<bool()>& keepGoing, const CompressedBytes& out) {
    const BandPlan plan = PlanBands(rows);
    const unsigned workerCount =
        std::min(threadCount, static_cast<unsigned>(std::max(plan.bandCount, 1)));
    if (workerCount <= 1) {
        return DeflateOnThisThread(rows, plan, keepGoing, out);
    }
    BandBoard board(rows, plan, 2 * static_cast<std::int32_t>(workerCount));
    Workers workers(board, workerCount);
    if (workers.Count() == 0) {
        return DeflateOnThisThread(rows, plan, keepGoing, out);
    }
    out(kZlibHeader.data(), kZlibHeader.size());
    uLong adler = adler32(0, nullptr, 0);
    for (std::int32_t band = 0; band < plan.bandCount; ++band) {
        std::optional<BandBoard::Band> taken = board.Take(band, keepGoing);
        if (!taken) {
            return false;
        }
        out(taken->bytes.data(), taken->bytes.size());
        adler = Combine(adler, taken->adler, plan, band, rows.bytes + 1);
    }
    PutTrailer(static_cast<std::uint32_t>(adler), out);
    return true;
}

}  // namespace render
