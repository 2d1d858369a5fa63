// The splash picture, decoded from its compiled-in JPEG by libjpeg: full scale, floating-point
// inverse DCT, 24-bit RGB.
#pragma once

#include <QImage>

namespace resources {

// Throws jpeg::EJPEG when the data is damaged, rtl::EFOpenError when it is missing.
QImage DecodeSplashPicture();

}  // namespace resources
