// Our bitmaps as QImages and back. A bitmap's 0x00RRGGBB words are QImage's RGB32 layout
// except for the unused byte, which Qt wants to be 0xFF: a 0 there would make a window
// see-through wherever alpha counts. The copies set it on the way in and clear it on the way
// back.
#pragma once

#include <QImage>
#include <QRect>

#include "gfx/bitmap.h"

namespace qtgfx {

// The pixels of `rect`, which must lie inside the bitmap, as an opaque RGB32 image.
QImage ToQImage(const gfx::Bitmap& bitmap, const QRect& rect);
QImage ToQImage(const gfx::Bitmap& bitmap);

// The image's colours as a bitmap; alpha is dropped.
gfx::Bitmap ToBitmap(const QImage& image);

}  // namespace qtgfx
