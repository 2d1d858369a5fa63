/*
 * Pins the text of a progress line and the timing of the meter that draws it. The first test
 * checks FormatProgress alone, and the meter tests then use that function to build the output they
 * expect. Time is passed in as elapsed seconds, so no test waits.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/progress.h"

namespace {

TEST(FormatProgress, BarPercentRateAndTimeLeft) {
    struct Case {
        std::int64_t done;
        std::int64_t total;
        double seconds;
        const char* text;
    };
    // The time left is the remaining work over the rate: 1'000'000 steps in 1 s leave
    // 9'999'000'000, which is 9999 s or 2:46:39. At zero seconds there is no rate, and a total of
    // 0 counts as complete.
    const Case cases[] = {
        {0, 100, 0.0, "[------------------------]   0%"},
        {50, 100, 2.0, "[############------------]  50%  25.0 steps/s  0:02 left"},
        {250'000'000, 1'000'000'000, 10.0,
         "[######------------------]  25%  25.0 M steps/s  0:30 left"},
        {1'000'000, 10'000'000'000, 1.0,
         "[------------------------]   0%  1.0 M steps/s  2:46:39 left"},
        {3'000, 4'000, 2.0, "[##################------]  75%  1.5 k steps/s  0:01 left"},
        {3'000'000'000, 3'000'000'000, 1.5,
         "[########################] 100%  2.0 G steps/s  0:00 left"},
        {0, 0, 1.0, "[########################] 100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::FormatProgress(c.done, c.total, c.seconds), c.text);
    }
    // An animation counts frames.
    EXPECT_EQ(cli::FormatProgress(3, 12, 2.0, "frames"),
              "[######------------------]  25%  1.5 frames/s  0:06 left");
}

TEST(ProgressMeter, SilentInTheFirstSecondAndWhenDisabled) {
    std::ostringstream out;
    cli::ProgressMeter disabled(out, false);
    disabled.Update(10, 100, 5.0);
    disabled.Finish();
    cli::ProgressMeter quick(out, true);
    quick.Update(10, 100, 0.2);
    quick.Update(100, 100, 0.9);
    quick.Finish();
    EXPECT_EQ(out.str(), "");
}

TEST(ProgressMeter, RedrawsInPlaceAFewTimesASecondAndClearsAtTheEnd) {
    std::ostringstream out;
    cli::ProgressMeter meter(out, true);
    meter.Update(10, 100, 1.1);
    const std::string first = "\r" + cli::FormatProgress(10, 100, 1.1) + "\x1b[K";
    EXPECT_EQ(out.str(), first);
    meter.Update(20, 100, 1.2);  // too soon
    EXPECT_EQ(out.str(), first);
    // 0.25 s after the last drawing at 1.1 is enough, where 0.1 s was not.
    meter.Update(30, 100, 1.35);
    EXPECT_EQ(out.str(), first + "\r" + cli::FormatProgress(30, 100, 1.35) + "\x1b[K");
    EXPECT_TRUE(meter.Shown());
    out.str("");
    meter.Finish();
    EXPECT_EQ(out.str(), "\r\x1b[K");
    EXPECT_FALSE(meter.Shown());
}

}  // namespace
