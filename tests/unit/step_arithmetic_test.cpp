// The pixel conversions of the x87 step on values chosen at their edges: fractions either side
// of zero, whole values, the ends of the 64-bit range and what lies beyond it.
#include "render/engine/step_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && !defined(__SSE3__)
#error \
    "compiled without SSE3, these tests would test the portable fallbacks instead of the x87 code"
#endif

namespace {

using render::step_arithmetic::ConstantsOf;
using render::step_arithmetic::Extended;
using render::step_arithmetic::Lowered;
using render::step_arithmetic::ScaledTruncation;
using render::step_arithmetic::ScaledTruncationNotingRise;
using render::step_arithmetic::StoredStep;
using render::step_arithmetic::StoredStepInMemory;
using render::step_arithmetic::TruncateNotingRise;
using render::step_arithmetic::TruncateOrIndefinite;

// What the x87 integer store gives for a NaN or a value outside 64 bits. It is also the proper
// truncation of exactly -2^63, so the result alone cannot tell the two apart.
constexpr std::int64_t kIndefinite = std::numeric_limits<std::int64_t>::min();

// One truncation toward zero with its expected flag: wentUp is true just for negative values with
// a fraction, where dropping the fraction raises the value.
struct RiseCase {
    Extended value;
    std::int64_t truncated;
    bool wentUp;
};

TEST(StepArithmetic, TruncationNotesWhereItWentUpSoThatOneLessIsTheFloor) {
    // The large entries need all 64 bits of the extended significand: 2^62 + 0.5 would lose its
    // half in a double. For -2^63 + 0.5 the truncation is -(2^63 - 1), and lowering it lands
    // exactly on the smallest 64-bit integer.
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
        // Starts as the opposite of the expected flag, so a function that leaves it untouched
        // fails.
        bool wentUp = !c.wentUp;
        const std::int64_t truncated = TruncateNotingRise(c.value, wentUp);
        EXPECT_EQ(truncated, c.truncated) << static_cast<double>(c.value);
        EXPECT_EQ(wentUp, c.wentUp) << static_cast<double>(c.value);
        EXPECT_EQ(truncated, TruncateOrIndefinite(c.value)) << static_cast<double>(c.value);
        // For -2.75 the truncation is -2 and the flag is set, so Lowered gives -3, the floor. The
        // comparison is made in Extended because it holds every 64-bit integer exactly, while a
        // double would round the large ones.
        EXPECT_EQ(static_cast<Extended>(Lowered(truncated, wentUp)), std::floor(c.value))
            << static_cast<double>(c.value);
    }
}

TEST(StepArithmetic, OutOfRangeTruncationsAreIndefiniteWithOrWithoutTheRise) {
    // The first two are the nearest whole numbers outside the range on either side: 2^63 is one
    // above the maximum and -2^63 - 1 one below the minimum.
    const Extended values[] = {0x1p63L,
                               -0x1p63L - 1.0L,
                               0x1p70L,
                               -0x1p70L,
                               std::numeric_limits<Extended>::infinity(),
                               std::numeric_limits<Extended>::quiet_NaN()};
    for (const Extended value : values) {
        // Only the returned value is checked for these inputs; what the flag holds after a failed
        // truncation is not tested here.
        bool wentUp = false;
        EXPECT_EQ(TruncateNotingRise(value, wentUp), kIndefinite) << static_cast<double>(value);
        EXPECT_EQ(TruncateOrIndefinite(value), kIndefinite) << static_cast<double>(value);
    }
    // A failed step's indefinite value may still be lowered: it wraps rather than overflows.
    EXPECT_EQ(Lowered(kIndefinite, true), std::numeric_limits<std::int64_t>::max());
}

// The step written in x87 code from memory to memory against the same step in C++, over a
// stretch of a trajectory and on points where a stored coordinate overflows.
TEST(StepArithmetic, TheStepFromMemoryStoresWhatTheStepInCxxStores) {
    const render::ParamBlock params{10.0, 28.0, 8.0 / 3.0, 0};
    const auto constants = ConstantsOf(params, 7.25);
    render::Point3 p{0.1, 0.0, 0.0};
    for (int step = 0; step < 20000; ++step) {
        render::Point3 fromMemory;
        // Both versions start from the same p, and p then advances by the C++ result, so a
        // mismatch belongs to the step named in the message and not to drift from earlier ones.
        StoredStepInMemory(constants, p.x, p.y, p.z, fromMemory);
        const render::Point3 inCxx = StoredStep(constants, p.x, p.y, p.z);
        ASSERT_EQ(fromMemory.x, inCxx.x) << "step " << step;
        ASSERT_EQ(fromMemory.y, inCxx.y) << "step " << step;
        ASSERT_EQ(fromMemory.z, inCxx.z) << "step " << step;
        p = inCxx;
    }
    // Products of these coordinates, such as 1e300 times 1e300, fit an extended value but not a
    // double. Equal infinities pass EXPECT_EQ while NaN never equals itself, so a point whose step
    // stores a NaN could not be used here.
    const render::Point3 overflowing[] = {{1e300, -1e300, 1e300}, {-1e200, 1e200, 1e160}};
    for (const render::Point3& q : overflowing) {
        render::Point3 fromMemory;
        StoredStepInMemory(constants, q.x, q.y, q.z, fromMemory);
        const render::Point3 inCxx = StoredStep(constants, q.x, q.y, q.z);
        EXPECT_EQ(fromMemory.x, inCxx.x);
        EXPECT_EQ(fromMemory.y, inCxx.y);
        EXPECT_EQ(fromMemory.z, inCxx.z);
    }
}

// The scaled truncations from memory against the truncations of the extended product.
TEST(StepArithmetic, ScaledTruncationsFromMemoryMatchTheProductsTruncations) {
    // The coordinates and scales together reach both sides of the limit: 1e18 times 7.25 still
    // fits in 64 bits, 4e18 times 7.25 does not. With the scale 1e-310 even -1e300 shrinks to
    // about -1e-10, which truncates to 0 and counts as going up.
    const double coordinates[] = {0.0,
                                  -0.0,
                                  1.5,
                                  -1.5,
                                  -0.1,
                                  17.0,
                                  -17.0,
                                  1e18,
                                  -1e18,
                                  4e18,
                                  -4e18,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    const double scales[] = {1.0, 7.25, -3.5, 0.1, 1e-310};
    for (const double scale : scales) {
        for (const double d : coordinates) {
            // Widening d first makes the multiplication itself extended; multiplying two doubles
            // could round the product across a whole number before it is truncated.
            const Extended product = Extended{d} * scale;
            bool expectedUp = false;
            const std::int64_t expected = TruncateNotingRise(product, expectedUp);
            bool wentUp = !expectedUp;
            EXPECT_EQ(ScaledTruncationNotingRise(d, scale, wentUp), expected)
                << d << " × " << scale;
            // Here the flag is compared for out-of-range products as well, so both functions must
            // leave the same value in it even when the truncation fails.
            EXPECT_EQ(wentUp, expectedUp) << d << " × " << scale;
            EXPECT_EQ(ScaledTruncation(d, scale), expected) << d << " × " << scale;
        }
    }
}

}  // namespace
