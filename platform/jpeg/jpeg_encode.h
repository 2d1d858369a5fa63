// Encoding of a 24-bit RGB picture as a baseline JFIF 1.02 JPEG with libjpeg: three YCbCr
// components without chroma subsampling. The resource generator makes the splash picture
// with it, and tests make damaged and odd-sized pictures with it.
#pragma once

#include <cstdint>
#include <vector>

#include "jpeg/jpeg_decode.h"

namespace jpeg {

struct EncodeOptions {
    int quality = 90;  // 1 to 100
    // MCU rows between restart markers; 0 writes none.
    unsigned restartRows = 0;
};

// Throws EJPEG with libjpeg's message when libjpeg refuses the picture or the options.
std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, const EncodeOptions& options);

}  // namespace jpeg
