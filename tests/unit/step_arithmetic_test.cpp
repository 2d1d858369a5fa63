// The pixel conversions of the x87 step on values chosen at their edges: fractions either side
// of zero, whole values, the ends of the 64-bit range and what lies beyond it.
#include "render/engine/step_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using render::step_arithmetic::Extended;
using render::step_arithmetic::Lowered;
using render::step_arithmetic::TruncateNotingRise;
using render::step_arithmetic::TruncateOrIndefinite;

constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();

struct RiseCase {
    Extended value;
    std::int64_t truncated;
    bool wentUp;
};

TEST(StepArithmetic, TruncationNotesWhereItWentUpSoThatOneLessIsTheFloor) {
    const RiseCase cases[] = {
        {2.75L, 2, false},
        {-2.75L, -2, true},
        {-3.0L, -3, false},
        {3.0L, 3, false},
        {-0.25L, 0, true},
        {0.0L, 0, false},
        {-0.0L, 0, false},
        {-0x1p-16000L, 0, true},  // the least fraction below zero still goes up
        {-(0x1p62L + 0.5L), -(std::int64_t{1} << 62), true},
        {-0x1p63L + 0.5L, -0x7FFFFFFFFFFFFFFF, true},
        {0x1p63L - 1.0L, 0x7FFFFFFFFFFFFFFF, false},
    };
    for (const RiseCase& c : cases) {
        bool wentUp = !c.wentUp;
        const std::int64_t truncated = TruncateNotingRise(c.value, wentUp);
        EXPECT_EQ(truncated, c.truncated) << static_cast<double>(c.value);
        EXPECT_EQ(wentUp, c.wentUp) << static_cast<double>(c.value);
        EXPECT_EQ(truncated, TruncateOrIndefinite(c.value)) << static_cast<double>(c.value);
        EXPECT_EQ(static_cast<Extended>(Lowered(truncated, wentUp)), std::floor(c.value))
            << static_cast<double>(c.value);
    }
}

TEST(StepArithmetic, OutOfRangeTruncationsAreIndefiniteWithOrWithoutTheRise) {
    const Extended values[] = {0x1p63L,
                               -0x1p63L - 1.0L,
                               0x1p70L,
                               -0x1p70L,
                               std::numeric_limits<Extended>::infinity(),
                               std::numeric_limits<Extended>::quiet_NaN()};
    for (const Extended value : values) {
        bool wentUp = false;
        EXPECT_EQ(TruncateNotingRise(value, wentUp), kIndefinite) << static_cast<double>(value);
        EXPECT_EQ(TruncateOrIndefinite(value), kIndefinite) << static_cast<double>(value);
    }
    // A failed step's indefinite value may still be lowered: it wraps rather than overflows.
    EXPECT_EQ(Lowered(kIndefinite, true), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
