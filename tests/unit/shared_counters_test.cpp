// Threads counting a large picture into one set of counters count exactly what one thread
// counts: positions gathered, sorted into bands and added under the bands' locks.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "gfx/canvas.h"
#include "render/engine/position_sinks.h"
#include "render/engine/progressive_density.h"
#include "render/engine/render.h"
#include "render/engine/shared_counters.h"

namespace {

// Given as bits so that no decimal rounding comes in: it lies eight doubles above 8.0 / 3.0, whose
// bits end in 5 instead of D.
const double kFieldC = std::bit_cast<double>(std::uint64_t{0x400555555555555D});

// A picture whose counters are too large for a set per thread.
render::RenderRequest PosterRequest(std::int32_t threads) {
    render::RenderRequest request;
    request.params = {10.0, 28.0, kFieldC, 400'000};
    request.type = render::DrawType::Density;
    request.width = 2400;
    request.height = 1800;
    // The floating 10.0 * 1800 comes first, giving 37.5; 1800 / 480 alone would be an integer
    // division giving 3.
    request.pixelScale = 10.0 * 1800 / 480;
    request.trajectories = 6;
    request.threads = threads;
    return request;
}

// Positions of a small image's fine grid and around it, different for each thread.
std::vector<gfx::Point> PositionsOf(std::int32_t thread, std::int32_t fineness) {
    std::vector<gfx::Point> positions;
    // The seed depends on the thread alone, so a second call with the same arguments repeats the
    // same positions. The test below needs that to count them once plainly and once shared.
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(thread);
    for (int k = 0; k < 100'000; ++k) {
        state = state * 1664525u + 1013904223u;
        // With fineness 1 the remainder is 0 to 38, so x runs from -3 to 35 where the image has 0
        // to 32: three positions beyond each edge. The cast to signed lets the subtraction go
        // below zero.
        const auto x = static_cast<std::int32_t>(state >> 16) % (33 * fineness + 6) - 3;
        const auto y = static_cast<std::int32_t>(state >> 8 & 0xFF) % (21 * fineness + 6) - 3;
        positions.push_back({x, y});
    }
    return positions;
}

TEST(SharedCounters, ThreadsDrawingAtOnceCountWhatOneCounterCounts) {
    for (const std::int32_t fineness : {1, 3}) {
        SCOPED_TRACE(fineness);
        constexpr std::int32_t kThreads = 4;
        render::DensityCounts expected(33, 21);
        for (std::int32_t t = 0; t < kThreads; ++t) {
            render::DensityCounter plain(expected, fineness);
            plain.Draw(PositionsOf(t, fineness));
        }
        render::SharedCounters shared(33, 21);
        {
            // Leaving this block joins the threads, so Counts() is read only after the last of
            // them has finished drawing.
            std::vector<std::jthread> threads;
            for (std::int32_t t = 0; t < kThreads; ++t) {
                threads.emplace_back([&shared, t, fineness] {
                    // No call here flushes the counter: whatever Draw holds back has to be in
                    // shared once the counter is destroyed at the end of the lambda.
                    render::SharedCounter counter(shared, fineness);
                    const std::vector<gfx::Point> positions = PositionsOf(t, fineness);
                    // In uneven pieces, as batches of steps arrive.
                    std::span<const gfx::Point> rest(positions);
                    // Pieces grow as 1, 4, 13, 40 and so on. Ten of them cover 44,281 positions,
                    // and std::min cuts the eleventh to the 55,719 left, since first(n) must not
                    // exceed the span.
                    for (std::size_t piece = 1; !rest.empty(); piece = piece * 3 + 1) {
                        const std::size_t n = std::min(piece, rest.size());
                        counter.Draw(rest.first(n));
                        rest = rest.subspan(n);
                    }
                });
            }
        }
        EXPECT_GT(expected.Max(), 0u);
        EXPECT_EQ(shared.Counts().counts, expected.counts);
    }
}

TEST(SharedCounters, APosterCountsTheSameOnAnyNumberOfThreadsAndInPasses) {
    const render::RenderRequest one = PosterRequest(1);
    const render::RenderResult expected = render::Render(one);
    ASSERT_GT(expected.counts.Max(), 0u);
    for (const std::int32_t threads : {2, 3}) {
        SCOPED_TRACE(threads);
        const render::RenderRequest request = PosterRequest(threads);
        // Without this the comparisons could pass at a size that never uses the shared set.
        ASSERT_TRUE(render::CountsIntoOneSet(request.width, request.height, threads));
        EXPECT_EQ(render::Render(request).counts.counts, expected.counts.counts);

        // Passes, one of them stopped at once: what each pass gathered is added when it ends.
        render::ProgressiveDensity passes(request);
        std::atomic<bool> stop{false};
        EXPECT_TRUE(passes.Advance(100'001, stop));
        stop.store(true);
        // With stop already set the call must return false, yet the same object has to go on
        // afterwards without losing or repeating a step, or the final counts differ.
        EXPECT_FALSE(passes.Advance(passes.TotalSteps(), stop));
        stop.store(false);
        EXPECT_TRUE(passes.Advance(1'000'000, stop));
        EXPECT_EQ(passes.Counts().counts, expected.counts.counts);
        EXPECT_EQ(passes.TakeCounts().counts, expected.counts.counts);
    }
}

TEST(SharedCounters, CountingBytesAreOneSetAndEachThreadsGatheringForAPoster) {
    const std::uint64_t small = render::DensityCounterBytes(640, 480);
    const std::uint64_t poster = render::DensityCounterBytes(16000, 16000);
    EXPECT_EQ(render::CountingBytes(640, 480, 1), small);
    EXPECT_EQ(render::CountingBytes(640, 480, 2), 2 * small);
    EXPECT_EQ(render::CountingBytes(16000, 16000, 1), poster);
    const std::uint64_t two = render::CountingBytes(16000, 16000, 2);
    // A second full set would double the size; the second thread's gathering must stay under 8 MiB
    // (8 << 20 bytes).
    EXPECT_GT(two, poster);
    EXPECT_LT(two, poster + (std::uint64_t{8} << 20));
    EXPECT_FALSE(render::CountsIntoOneSet(16000, 16000, 1));
    EXPECT_FALSE(render::CountsIntoOneSet(640, 480, 64));
}

}  // namespace
