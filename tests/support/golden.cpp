/*
 * Reads, writes and compares images pixel by pixel for golden-image tests. CompareWithGolden loads
 * the golden file, asks DescribeDifference for a text built on CompareImages, and on a mismatch
 * writes the actual picture and the one from DifferenceImage, adding both paths to its report.
 * WordAt underlies the comparison and the difference picture: it gives no value outside an image,
 * so images of unequal size can be walked over one common area. Reading and writing report failure
 * by exception, which CompareWithGolden turns into text and RecordGolden lets through.
 */
#include "golden.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "render/png/png_reader.h"
#include "render/png/png_writer.h"

namespace test_support {

namespace {

constexpr gfx::PixelWord kDifferent = 0xFF0000;

std::optional<gfx::PixelWord> WordAt(const gfx::Bitmap& image, std::int32_t x, std::int32_t y) {
    if (!image.Contains(x, y)) {
        return std::nullopt;
    }
    return image.Row(y)[x];
}

std::string Hex(std::optional<gfx::PixelWord> word) {
    if (!word) {
        return "none (outside the image)";
    }
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(*word & 0xFFFFFF));
    return text;
}

std::string SizeOf(const gfx::Bitmap& image) {
    return std::to_string(image.Width()) + "x" + std::to_string(image.Height());
}

// Writes what it can and says what it could not: a comparison's report must not be lost to
// an unwritable build folder.
std::string TryWrite(const gfx::Bitmap& image, const std::filesystem::path& file) {
    try {
        WritePngFile(image, file);
        return file.string();
    } catch (const std::exception& e) {
        return file.string() + " (not written: " + e.what() + ")";
    }
}

}  // namespace

bool GoldenUpdateRequested() {
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    // Only the exact text 1 counts; 01 or true does not.
    const char* value = std::getenv("QUIVVEL_UPDATE_GOLDEN");
    return value != nullptr && std::string_view(value) == "1";
}

gfx::Bitmap ReadPngFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string());
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    return render::DecodePng(bytes.data(), bytes.size());
}

void WritePngFile(const gfx::Bitmap& image, const std::filesystem::path& file) {
    // A bare file name has an empty parent path, so there is no folder to make.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    // Encoding comes before the file is opened, so an encoding error leaves an existing file
    // untouched instead of truncated.
    const std::vector<std::uint8_t> bytes = render::EncodePng(image, {});
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the one test after it catches a failed open, write or flush.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::optional<ImageDifference> CompareImages(const gfx::Bitmap& expected,
                                             const gfx::Bitmap& actual) {
    // The area covers both images. With 2x3 against 3x2 it is 3x3: four positions lie in just one
    // image and so differ, and (2, 2) lies in neither, where two empty values compare equal and
    // are not counted.
    const std::int32_t width = std::max(expected.Width(), actual.Width());
    const std::int32_t height = std::max(expected.Height(), actual.Height());
    ImageDifference difference;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const auto e = WordAt(expected, x, y), a = WordAt(actual, x, y);
            if (e == a) {
                continue;
            }
            if (difference.count++ == 0) {
                difference.firstX = x;
                difference.firstY = y;
                difference.expected = e;
                difference.actual = a;
            }
        }
    }
    if (difference.count == 0) {
        return std::nullopt;
    }
    return difference;
}

gfx::Bitmap DifferenceImage(const gfx::Bitmap& expected, const gfx::Bitmap& actual) {
    gfx::Bitmap diff(std::max(expected.Width(), actual.Width()),
                     std::max(expected.Height(), actual.Height()));
    for (std::int32_t y = 0; y < diff.Height(); ++y) {
        for (std::int32_t x = 0; x < diff.Width(); ++x) {
            // For a matching pixel 0xFF8040 the shift below gives 0x3FE010, and the mask removes
            // the bits that slid in from the neighbouring channel, leaving 0x3F2010.
            const auto e = WordAt(expected, x, y);
            // Each channel quartered, so no dimmed pixel can pass for the marker. A position
            // outside both images (their sizes crossing) stays black.
            diff.Row(y)[x] = e != WordAt(actual, x, y) ? kDifferent : e ? (*e >> 2) & 0x3F3F3F : 0;
        }
    }
    return diff;
}

std::string DescribeDifference(const gfx::Bitmap& expected, const gfx::Bitmap& actual) {
    const auto difference = CompareImages(expected, actual);
    if (!difference) {
        return {};
    }
    std::ostringstream message;
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        message << "  size: expected " << SizeOf(expected) << ", actual " << SizeOf(actual) << "\n";
    }
    message << "  first differing pixel (" << difference->firstX << ", " << difference->firstY
            << "): expected " << Hex(difference->expected) << ", actual " << Hex(difference->actual)
            << "\n"
            << "  differing pixels: " << difference->count << "\n";
    return message.str();
}

std::string CompareWithGolden(const gfx::Bitmap& actual, const std::string& name,
                              const GoldenFolders& folders) {
    const std::filesystem::path goldenFile = folders.golden / name;
    // Stays default-constructed when the golden file cannot be read. The comparison still runs and
    // the actual image is still written out, so the report has a picture to look at.
    gfx::Bitmap expected;
    std::string unreadable;
    try {
        expected = ReadPngFile(goldenFile);
    } catch (const std::exception& e) {
        unreadable = e.what();
    }
    const std::string difference = DescribeDifference(expected, actual);
    // Folders in the name are dropped: sub/a.png and a.png both give a.actual.png, so names need
    // distinct stems to keep their pictures apart.
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::filesystem::path actualFile = folders.output / (stem + ".actual.png");
    const std::filesystem::path diffFile = folders.output / (stem + ".diff.png");
    // The first test makes an unreadable golden file fail even if the default image happens to
    // match.
    if (unreadable.empty() && difference.empty()) {
        // Pictures of an earlier failure would only mislead now.
        std::error_code ignored;
        // The error_code overload does not throw, so a picture that cannot be removed does not
        // fail a matching comparison.
        std::filesystem::remove(actualFile, ignored);
        std::filesystem::remove(diffFile, ignored);
        return {};
    }
    std::ostringstream message;
    message << "golden image " << goldenFile.string() << " differs from the render\n";
    if (!unreadable.empty()) {
        message << "  golden file unreadable: " << unreadable << "\n";
    }
    message << difference << "  actual image: " << TryWrite(actual, actualFile) << "\n"
            << "  difference image (differing pixels red): "
            << TryWrite(DifferenceImage(expected, actual), diffFile);
    return message.str();
}

void RecordGolden(const gfx::Bitmap& model, const std::string& name, const GoldenFolders& folders) {
    WritePngFile(model, folders.golden / name);
}

}  // namespace test_support
