// Golden images: committed PNG files that a rendered image must equal pixel for pixel. They
// are recorded from a model of the picture that is independent of the code under test, never
// from that code, so re-recording cannot hide a fault. A failed comparison leaves the actual
// image and a difference image beside the build and says where they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "gfx/bitmap.h"

namespace test_support {

// Where the committed files are, and where a failed comparison writes its pictures.
struct GoldenFolders {
    std::filesystem::path golden;
    std::filesystem::path output;
};

// QUIVVEL_UPDATE_GOLDEN=1 asks for the golden files to be recorded again from the models.
bool GoldenUpdateRequested();

// A PNG file's pixels. Throws std::runtime_error when the file cannot be read, or what
// render::DecodePng throws when it is no PNG.
gfx::Bitmap ReadPngFile(const std::filesystem::path& file);
// Writes the image as a PNG file, making its folder. Throws std::runtime_error on failure.
void WritePngFile(const gfx::Bitmap& image, const std::filesystem::path& file);

// How two images differ. A size mismatch makes every position of the larger area a
// difference, where one of them has no pixel.
struct ImageDifference {
    std::int64_t count = 0;   // differing positions
    std::int32_t firstX = 0;  // the first of them, row by row
    std::int32_t firstY = 0;
    std::optional<gfx::PixelWord> expected;  // at the first difference; none outside the image
    std::optional<gfx::PixelWord> actual;
};

// Nothing when the images are the same size with the same pixels.
std::optional<ImageDifference> CompareImages(const gfx::Bitmap& expected,
                                             const gfx::Bitmap& actual);

// Empty when the images are the same; otherwise their sizes where they differ, the first
// differing pixel with both colours, and how many pixels differ, a line each.
std::string DescribeDifference(const gfx::Bitmap& expected, const gfx::Bitmap& actual);

// Over the larger of the two areas: every differing position bright red, the others the
// expected picture at a quarter of its brightness, so the faults stand out where they lie.
gfx::Bitmap DifferenceImage(const gfx::Bitmap& expected, const gfx::Bitmap& actual);

// Compares `actual` with the golden file `name` (a PNG file name). Empty when they are the
// same (and the pictures of an earlier failure are removed); otherwise writes
// <stem>.actual.png and <stem>.diff.png into the output folder and returns what differs: sizes, the
// first differing pixel with both colours, the count, and the paths. A missing or unreadable golden
// file is reported the same way.
std::string CompareWithGolden(const gfx::Bitmap& actual, const std::string& name,
                              const GoldenFolders& folders);

// Records `model` as the golden file `name`.
void RecordGolden(const gfx::Bitmap& model, const std::string& name, const GoldenFolders& folders);

}  // namespace test_support
