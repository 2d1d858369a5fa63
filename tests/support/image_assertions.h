// Image comparisons for GoogleTest: a failure says where the images first differ, with both
// colours and the number of differing pixels, rather than only that they differ.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gfx/bitmap.h"
#include "golden.h"

namespace test_support {

inline testing::AssertionResult SameImage(const gfx::Bitmap& expected, const gfx::Bitmap& actual) {
    const std::string difference = DescribeDifference(expected, actual);
    if (difference.empty()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the images differ\n" << difference;
}

}  // namespace test_support
