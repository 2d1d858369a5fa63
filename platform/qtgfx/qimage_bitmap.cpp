/*
 * Copies pixels row by row between bitmaps and 32-bit images; each result has its own pixels, so
 * later changes to the source do not reach it.
 */
#include "qtgfx/qimage_bitmap.h"

#include <cstdint>

namespace qtgfx {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

QImage ToQImage(const gfx::Bitmap& bitmap, const QRect& rect) {
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        // With rect at (10, 20), bitmap pixel (10, 20) lands at image pixel (0, 0).
        const gfx::PixelWord* source = bitmap.Row(rect.top() + y) + rect.left();
        auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            target[x] = source[x] | kOpaque;
        }
    }
    return image;
}

QImage ToQImage(const gfx::Bitmap& bitmap) {
    return ToQImage(bitmap, QRect(0, 0, bitmap.Width(), bitmap.Height()));
}

gfx::Bitmap ToBitmap(const QImage& image) {
    // Whatever format the image came in, its rows can then be read as 32-bit words.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    gfx::Bitmap bitmap(rgb.width(), rgb.height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        gfx::PixelWord* target = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            target[x] = source[x] & ~kOpaque;
        }
    }
    return bitmap;
}

}  // namespace qtgfx
