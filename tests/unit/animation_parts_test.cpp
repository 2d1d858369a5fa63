// The parts of an animation on their own: the swept values, the frames' file names and the
// scheduler that spreads frames over threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render/pictures/shortest_double.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/frame_scheduler.h"
#include "run/outputs/frame_names.h"
#include "run/settings/field_text.h"
#include "run/settings/sweep.h"

namespace {

// The ends of the 32-bit range serve as sweep values, frame numbers and frame counts, where
// careless arithmetic would overflow first.
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// What the fields make of a text, or nullopt when they refuse it.
std::optional<double> FieldValue(const std::string& text, char separator) {
    try {
        // An rtl::Exception from either call counts as a refusal; any other type escapes and fails
        // the test that asked.
        return rtl::StoreDouble(rtl::StrToFloat(text, separator));
    } catch (const rtl::Exception&) {
        return std::nullopt;
    }
}

// Stricter than ==: 0.0 and -0.0 differ here, so a lost sign is noticed, and a NaN equals one with
// the same bits.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// --- the values of the frames ------------------------------------------------------------------

TEST(AnimationSweep, WholeNumbersRoundToTheNearestHalvesAwayFromZero) {
    // Frames count from 1, and the expected value is first + (last - first) * (frame - 1) /
    // (frames - 1), rounded. For 0:3, frame 2 of 5, that is 3 * 1 / 4 = 0.75, hence 1. A single
    // frame would divide by zero, so the case 42:99 pins it to the first value.
    struct Case {
        std::int32_t first, last, frame, frames, value;
    };
    const Case cases[] = {
        {0, 3, 1, 5, 0},
        {0, 3, 2, 5, 1},  // 0.75
        {0, 3, 3, 5, 2},  // 1.5
        {0, 3, 4, 5, 2},  // 2.25
        {0, 3, 5, 5, 3},
        {0, 1, 2, 3, 1},    // 0.5 up
        {0, -1, 2, 3, -1},  // -0.5 down, away from zero
        {-1, 0, 2, 3, -1},  // -0.5 again, from the other end
        {1, 0, 2, 3, 1},    // 0.5 again, from the other end
        {5, -5, 2, 5, 3},   // 2.5
        {-5, 5, 2, 5, -3},  // -2.5
        {7, 7, 9, 10, 7},
        {42, 99, 1, 1, 42},
        // The whole range over the most frames: exact, no overflow, no drift at the ends.
        {kMinInt, kMaxInt, 1, kMaxInt, kMinInt},
        {kMinInt, kMaxInt, kMaxInt, kMaxInt, kMaxInt},
        // -2^31 + (2^32 - 1) (2^30 - 1) / (2^31 - 2) is -0.5 exactly: a tie, from either end.
        {kMinInt, kMaxInt, 1 << 30, kMaxInt, -1},
        {kMaxInt, kMinInt, 1 << 30, kMaxInt, -1},
        {kMinInt, kMaxInt, (1 << 30) + 1, kMaxInt, 2},  // a little above 1.5
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run::SweptWhole(c.first, c.last, c.frame, c.frames), c.value)
            << c.first << ":" << c.last << " frame " << c.frame << " of " << c.frames;
    }
}

TEST(AnimationSweep, DecimalsStartAndEndExactlyAndStayBetween) {
    struct Case {
        double first, last;
    };
    // The pairs cover a rising and a falling sweep, ends with no exact binary form (0.1 and 0.7),
    // a span that crosses zero at a huge scale and one at a tiny scale.
    const Case cases[] = {{10, 20}, {0.1, 0.7}, {-1e300, 1e300}, {3, -2.5}, {1e-300, 2e-300}};
    const std::int32_t frames = 7;
    for (const Case& c : cases) {
        // The ends are compared by bits because interpolating to the last frame can miss the given
        // value by a rounding error.
        EXPECT_TRUE(SameBits(run::SweptDecimal(c.first, c.last, 1, frames), c.first));
        EXPECT_TRUE(SameBits(run::SweptDecimal(c.first, c.last, frames, frames), c.last));
        double previous = c.first;
        // The loop includes the last frame, so the values never turn back on the way from one
        // exact end to the other, which also keeps them between the two. Equal neighbours are
        // allowed.
        for (std::int32_t frame = 2; frame <= frames; ++frame) {
            const double value = run::SweptDecimal(c.first, c.last, frame, frames);
            EXPECT_TRUE(c.first < c.last ? value >= previous : value <= previous)
                << c.first << ":" << c.last << " frame " << frame;
            previous = value;
        }
    }
    // Frame 3 of 5 is halfway: 10 + 10 * 2 / 4 = 15.
    EXPECT_EQ(run::SweptDecimal(10, 20, 3, 5), 15.0);
    EXPECT_EQ(run::SweptDecimal(10, 20, 1, 1), 10.0);
}

// The fields read through the extended format and round once more into a double, so the
// shortest text of a double does not always read back to it. These doubles are such cases.
TEST(AnimationSweep, FieldTextsReadBackWhereTheShortestTextDoesNot) {
    // Hexadecimal literals fix every bit of these doubles, so the cases do not depend on how the
    // compiler reads a decimal text.
    const double values[] = {0x1.6e871124a6f67p-23, 0x1.dd379a332efe1p-689, 0x1.72db8acd77b95p+566,
                             0x1.d74d55abad297p-78};
    for (const double value : values) {
        for (const double signedValue : {value, -value}) {
            const std::string shortest = render::ShortestText(signedValue);
            // Checks the premise first: if the shortest text did read back, the longer one
            // expected below would not be needed. It is an ASSERT because the rest of the test
            // means nothing without it.
            ASSERT_FALSE(SameBits(*FieldValue(shortest, '.'), signedValue))
                << shortest << " reads back after all; the case tests nothing";
            for (const char separator : {'.', ','}) {
                // value() throws when there is no text, which fails the test here instead of
                // passing an empty optional on.
                const std::string text = run::FieldDecimalText(signedValue, separator).value();
                const std::optional<double> read = FieldValue(text, separator);
                ASSERT_TRUE(read) << text;
                EXPECT_TRUE(SameBits(*read, signedValue)) << text;
                // One digit more than the shortest text has to suffice. The separator is a single
                // character either way, so the same length holds for the point and the comma.
                EXPECT_EQ(text.size(), shortest.size() + 1) << text << " is not the shortest";
            }
        }
    }
}

TEST(AnimationSweep, FieldTextsAreShortAndUseTheSeparator) {
    struct Case {
        double value;
        char separator;
        const char* text;
    };
    // Negative zero keeps its sign, the separator replaces only the decimal point, and 7.0 / 3
    // needs all 17 significant digits to read back.
    const Case cases[] = {
        {12.5, '.', "12.5"},
        {12.5, ',', "12,5"},
        {15, ',', "15"},
        {-0.0, '.', "-0"},
        {1e300, '.', "1e+300"},
        {2.5e-7, ',', "2,5e-07"},
        {7.0 / 3, ',', "2,3333333333333335"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run::FieldDecimalText(c.value, c.separator), c.text);
        // Reading the expected text back shows that the table itself is right; comparing bits
        // makes the "-0" case count.
        EXPECT_TRUE(SameBits(*FieldValue(c.text, c.separator), c.value)) << c.text;
    }
    // No text reads back to these: the caller says so rather than writing one that does not.
    for (const double unwritable :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_FALSE(run::FieldDecimalText(unwritable, '.')) << unwritable;
    }
}

TEST(AnimationSweep, ATextOfTheWrongShapeOrNameIsRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The shape is judged before the name: "a=10" names a known setting but has no colon, so it
    // gets the shape message. "=1:2" has the right shape and an empty name, so it gets the message
    // about names.
    const Case cases[] = {
        {"a10:20", "--sweep: 'a10:20' is not NAME=FIRST:LAST"},
        {"a=10", "--sweep: 'a=10' is not NAME=FIRST:LAST"},
        {"thickness=1:5",
         "--sweep: 'thickness' is not a setting that can be swept (a, b, c, count, scale, "
         "offset-left, offset-top, yaw, pitch, roll, gamma, exposure)"},
        {"=1:2",
         "--sweep: '' is not a setting that can be swept (a, b, c, count, scale, offset-left, "
         "offset-top, yaw, pitch, roll, gamma, exposure)"},
    };
    for (const Case& c : cases) {
        try {
            run::ParseSweepText(c.text);
            // Reached only when nothing was thrown. ADD_FAILURE records that and lets the
            // remaining cases run.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const run::SettingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Parsing only splits the text. The hexadecimal "$1A" comes back as written, and its
    // conversion is left to ConvertSweep.
    const run::SweepText sweep = run::ParseSweepText("offset-top=-5:$1A");
    EXPECT_EQ(sweep.name, "offset-top");
    EXPECT_EQ(sweep.first, "-5");
    EXPECT_EQ(sweep.last, "$1A");
}

TEST(AnimationSweep, ValuesConvertAsTheirSettingsDo) {
    // Whole-number fields take a hexadecimal text with "$" and a leading blank: "$10" is 16 and "
    // 20" is 20.
    const run::Sweep count = run::ConvertSweep({"count", "$10", " 20"}, '.');
    EXPECT_EQ(count.kind, run::ValueKind::FieldWhole);
    EXPECT_EQ(count.firstWhole, 16);
    EXPECT_EQ(count.lastWhole, 20);
    const run::Sweep a = run::ConvertSweep({"a", "1,5", "-2e1"}, ',');
    EXPECT_EQ(a.first, 1.5);
    EXPECT_EQ(a.last, -20.0);
    // The view angles are read with "." even though the separator passed is a comma, and 400
    // degrees is accepted although it is more than a full turn.
    const run::Sweep yaw = run::ConvertSweep({"yaw", "-30.5", "400"}, ',');
    EXPECT_EQ(yaw.kind, run::ValueKind::View);
    EXPECT_EQ(yaw.first, -30.5);

    struct Case {
        run::SweepText text;
        char separator;
        const char* message;
    };
    // Each message quotes the text at fault, which is the last value in the scale, count and gamma
    // cases and the first in the others. 2147483648 is one more than a 32-bit integer holds, and
    // "1,5" is refused for pitch although the comma is the separator there.
    const Case cases[] = {
        {{"a", "1.5", "2"}, ',', "--sweep a: '1.5' is not a valid floating point value"},
        {{"scale", "1", "1e400"}, '.', "--sweep scale: '1e400': Floating point overflow"},
        {{"count", "10", "1.5"}, '.', "--sweep count: '1.5' is not a valid integer value"},
        {{"offset-left", "2147483648", "0"},
         '.',
         "--sweep offset-left: '2147483648' is not a valid integer value"},
        {{"pitch", "1,5", "2"},
         ',',
         "--sweep pitch: '1,5' is not an angle in degrees (with '.' as the decimal point)"},
        {{"gamma", "0.5", "0"},
         '.',
         "--sweep gamma: '0' is not a number above 0 (with '.' as the decimal point)"},
        {{"exposure", "-1", "2"},
         '.',
         "--sweep exposure: '-1' is not a number above 0 (with '.' as the decimal point)"},
    };
    for (const Case& c : cases) {
        try {
            run::ConvertSweep(c.text, c.separator);
            ADD_FAILURE() << c.message << ": taken";
        } catch (const run::SettingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(AnimationSweep, FrameSettingsHoldTheFramesTexts) {
    run::RenderSettings base = run::InitialSettings();
    base.decimalSeparator = ',';
    base.fields.b = "30";
    // The sweeps mix decimal, whole-number and view settings, so one call to FrameSettings has to
    // write each kind in its own form.
    const std::vector<run::Sweep> sweeps{
        run::ConvertSweep({"a", "10", "20"}, ','),
        run::ConvertSweep({"offset-top", "0", "-1"}, ','),
        run::ConvertSweep({"roll", "0", "90"}, ','),
        run::ConvertSweep({"exposure", "1", "3"}, ','),
        run::ConvertSweep({"a", "0", "1"}, ','),  // a later sweep of a setting wins
    };
    // Frame 2 of 3 is the midpoint of every sweep: roll 0 to 90 gives 45 and exposure 1 to 3 gives
    // 2. For a, the later sweep 0 to 1 gives 0.5; the earlier one would have given 15.
    const run::RenderSettings middle = run::FrameSettings(base, sweeps, 2, 3);
    EXPECT_EQ(middle.fields.a, "0,5");
    EXPECT_EQ(middle.fields.OffsetTop, "-1");  // -0.5, away from zero
    // b is not swept, so the base text has to come through unchanged.
    EXPECT_EQ(middle.fields.b, "30");
    ASSERT_TRUE(middle.view);  // no --view: the other angles are 0
    EXPECT_EQ(run::SettingText(middle, "view"), "0,0,45");
    EXPECT_EQ(middle.exposure, 2.0);
    // One base serves every frame, so FrameSettings must leave it alone; a change here would leak
    // from one frame into the next.
    EXPECT_EQ(base.fields.a, run::InitialSettings().fields.a) << "the base settings changed";

    // With a view already set, the sweep of roll replaces only the third angle: 30 becomes 90 at
    // the last frame, while 10 and 20 stay.
    base.view = render::ViewAngles{10, 20, 30};
    EXPECT_EQ(run::SettingText(run::FrameSettings(base, sweeps, 3, 3), "view"), "10,20,90");
}

// --- the frames' names -------------------------------------------------------------------------

TEST(AnimationNames, TheNumberGoesBeforeTheExtension) {
    struct Case {
        const char* name;
        std::int32_t frame, frames;
        const char* numbered;
    };
    // The number has at least five digits and widens to fit the frame count: 100000 frames need
    // six, so frame 7 becomes 000007. Only a dot in the file name itself starts an extension; for
    // "dir.d/noextension" the number goes at the end.
    const Case cases[] = {
        {"out.png", 1, 12, "out-00001.png"},
        {"dir/out.PNG", 12, 12, "dir/out-00012.PNG"},
        {"a.b/c.d/x.y.bmp", 3, 99999, "a.b/c.d/x.y-00003.bmp"},
        {"x.png", 7, 100000, "x-000007.png"},  // six digits, so names sort
        {"x.npy", kMaxInt, kMaxInt, "x-2147483647.npy"},
        {"dir.d/noextension", 2, 3, "dir.d/noextension-00002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run::NumberedName(c.name, c.frame, c.frames), c.numbered);
    }
}

// --- the scheduler -----------------------------------------------------------------------------

// Records what the scheduler asks of its work, from every thread.
struct WorkLog {
    // Guards made, which several workers append to at once. The delivered list is written without
    // it, so these tests rely on deliveries that never overlap.
    std::mutex mutex;
    std::vector<std::int32_t> made;
    std::vector<std::int32_t> delivered;
    // Atomic because workers read it inside make while a delivery may be adding to it.
    std::atomic<std::int32_t> deliveredCount{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    // The furthest any frame started beyond the deliveries finished by then, compared with the
    // window at the end.
    std::atomic<std::int64_t> mostAhead{0};
};

TEST(AnimationScheduler, EveryFrameIsMadeOnceAndDeliveredInOrder) {
    struct Case {
        std::int32_t threads, ahead;
    };
    // The pairs run from no concurrency at all, through windows smaller than the number of threads
    // (4 with 2, 8 with 3), to a window of 1000 that is wider than the whole run of 40 frames.
    const Case cases[] = {{1, 1}, {2, 4}, {4, 2}, {4, 8}, {8, 3}, {3, 1000}};
    // Starting at 3 rather than 0 or 1 exposes a scheduler that confuses a frame's number with its
    // position.
    const std::int32_t first = 3;
    const std::int32_t last = 42;
    for (const Case& c : cases) {
        WorkLog log;
        run::FrameWork work;
        work.make = [&](std::int32_t number, const std::atomic<bool>&) {
            const int now = ++log.inFlight;
            int most = log.mostInFlight.load();
            // Raises the shared maximum without a lock. A failed exchange reloads most with the
            // current value, so the loop ends once this thread has stored its count or another has
            // stored one at least as large.
            while (now > most && !log.mostInFlight.compare_exchange_weak(most, now)) {
            }
            // The frame's position counted from 0, less the frames delivered: frame 5 begun after
            // one delivery is 5 - 3 - 1 = 1 ahead. The count is widened to 64 bits before the
            // subtraction.
            const std::int64_t ahead = number - first - std::int64_t{log.deliveredCount.load()};
            std::int64_t mostAhead = log.mostAhead.load();
            while (ahead > mostAhead && !log.mostAhead.compare_exchange_weak(mostAhead, ahead)) {
            }
            // Frames of uneven length finish out of order.
            std::this_thread::sleep_for(std::chrono::microseconds((number * 7919) % 2000));
            {
                const std::lock_guard lock(log.mutex);
                log.made.push_back(number);
            }
            --log.inFlight;
            run::FinishedFrame frame;
            // The pixels carry the frame's number, so the delivery can tell whether it was handed
            // the right frame. Numbers up to 42 fit a byte without wrapping.
            frame.pixels.assign(3, static_cast<std::uint8_t>(number));
            return frame;
        };
        work.deliver = [&](std::int32_t number, run::FinishedFrame& frame) {
            EXPECT_EQ(frame.pixels,
                      std::vector<std::uint8_t>(3, static_cast<std::uint8_t>(number)));
            log.delivered.push_back(number);
            ++log.deliveredCount;
        };
        work.keepGoing = [] { return true; };
        EXPECT_EQ(run::RunFrames({first, last, c.threads, c.ahead}, work),
                  run::ScheduleEnd::Completed);

        std::vector<std::int32_t> expected(last - first + 1);
        std::iota(expected.begin(), expected.end(), first);
        // Compared as recorded, since the order of delivery is part of the promise.
        EXPECT_EQ(log.delivered, expected) << c.threads << " threads";
        // Frames may finish in any order, so the list is sorted first; what remains to check is
        // that none is missing or made twice.
        std::sort(log.made.begin(), log.made.end());
        EXPECT_EQ(log.made, expected) << c.threads << " threads";
        EXPECT_LE(log.mostInFlight.load(), c.threads);
        // Overlap can be expected only with several threads and a window of more than one frame;
        // the pair 1, 1 has neither.
        if (c.threads > 1 && c.ahead > 1) {
            EXPECT_GT(log.mostInFlight.load(), 1) << "the frames never overlapped";
        }
        // Strictly less: with a window of 4, positions 0 to 3 may begin before the first delivery,
        // so the largest lead is 3.
        EXPECT_LT(log.mostAhead.load(), c.ahead) << "more frames begun than the window allows";
    }
}

TEST(AnimationScheduler, MoreThreadsThanFramesStillMakeEachOnce) {
    WorkLog log;
    run::FrameWork work;
    work.make = [&](std::int32_t number, const std::atomic<bool>&) {
        const std::lock_guard lock(log.mutex);
        log.made.push_back(number);
        return run::FinishedFrame{};
    };
    work.deliver = [&](std::int32_t number, run::FinishedFrame&) {
        log.delivered.push_back(number);
    };
    work.keepGoing = [] { return true; };
    // The only frame has the largest 32-bit number, so a scheduler that steps a 32-bit counter
    // past the last frame would overflow. Sixteen threads compete for it, and it must still be
    // made and delivered once.
    EXPECT_EQ(run::RunFrames({kMaxInt, kMaxInt, 16, 32}, work), run::ScheduleEnd::Completed);
    EXPECT_EQ(log.made, std::vector<std::int32_t>{kMaxInt});
    EXPECT_EQ(log.delivered, std::vector<std::int32_t>{kMaxInt});
}

// Frames from 4 on run until they are told to stop, as a long render runs until Ctrl+C.
run::FinishedFrame MakeUntilStopped(std::int32_t number, const std::atomic<bool>& stop,
                                    std::atomic<int>& sawStop) {
    if (number >= 4) {
        // The deadline turns a scheduler that never raises the flag into a failed test instead of
        // a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Counts only frames that ended because of the flag, not those that ran into the deadline.
        sawStop += stop.load() ? 1 : 0;
    }
    return {};
}

TEST(AnimationScheduler, KeepGoingFalseStopsEveryWorker) {
    std::atomic<int> sawStop{0};
    std::vector<std::int32_t> delivered;
    run::FrameWork work;
    work.make = [&](std::int32_t number, const std::atomic<bool>& stop) {
        return MakeUntilStopped(number, stop, sawStop);
    };
    work.deliver = [&](std::int32_t number, run::FinishedFrame&) { delivered.push_back(number); };
    int polls = 0;
    // True until three frames are delivered, then for two more polls, and false on the third.
    // Frames from 4 on finish only after a stop, so the scheduler has to keep asking while nothing
    // is delivered; asking only after a delivery would wait out the 20 s deadline.
    work.keepGoing = [&] { return delivered.size() < 3 || ++polls < 3; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run::RunFrames({1, 100, 3, 6}, work), run::ScheduleEnd::Stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Frames from 4 on do return once they are stopped, but they must not be delivered.
    EXPECT_EQ(delivered, (std::vector<std::int32_t>{1, 2, 3}));
    // Three threads, each holding one waiting frame; the window of 6 leaves room for all of them.
    EXPECT_EQ(sawStop.load(), 3) << "every worker was waiting in a frame from 4 on";
}

TEST(AnimationScheduler, AFailureStopsTheOthersAndPassesOn) {
    // The first pass throws from make, on the side of the workers, and the second from deliver;
    // both must reach the caller of RunFrames in the same way.
    for (const bool inDelivery : {false, true}) {
        std::atomic<int> sawStop{0};
        std::vector<std::int32_t> delivered;
        run::FrameWork work;
        work.make = [&](std::int32_t number, const std::atomic<bool>& stop) {
            if (number == 2 && !inDelivery) {
                throw std::runtime_error("frame 2 failed");
            }
            return MakeUntilStopped(number, stop, sawStop);
        };
        work.deliver = [&](std::int32_t number, run::FinishedFrame&) {
            if (number == 2) {
                throw std::runtime_error("frame 2 failed");
            }
            delivered.push_back(number);
        };
        work.keepGoing = [] { return true; };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(
            {
                try {
                    // The inner try checks the message, and the rethrow passes the same exception
                    // on for EXPECT_THROW to check its type.
                    run::RunFrames({1, 50, 4, 8}, work);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "frame 2 failed");
                    throw;
                }
            },
            std::runtime_error);
        // Frames from 4 on would wait 20 s each unless told to stop.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Delivery is in order and frame 2 never succeeds, so nothing after frame 1 may arrive.
        // Frame 1 itself may be missing when frame 2 fails before it is delivered.
        EXPECT_LE(delivered.size(), 1u);
    }
}

}  // namespace
