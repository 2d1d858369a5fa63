// Decoding of a JPEG picture held in memory into 24-bit RGB, with libjpeg: full scale,
// floating-point inverse DCT. Damaged data fails with EJPEG instead of ending the process or
// quietly filling the rest of the picture with grey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/exceptions.h"

namespace jpeg {

// libjpeg's own message for a fatal error, or for a warning (which we treat as fatal).
class EJPEG : public rtl::Exception {
  public:
    using rtl::Exception::Exception;
    std::string_view ClassName() const noexcept override { return "EJPEG"; }
};

// Rows top first, three bytes per pixel in the order red, green, blue, no padding.
struct RgbImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    std::size_t Stride() const noexcept { return static_cast<std::size_t>(width) * 3; }
    const std::uint8_t* Row(std::int32_t y) const noexcept {
        return pixels.data() + static_cast<std::size_t>(y) * Stride();
    }
};

RgbImage DecodeJpeg(const unsigned char* data, std::size_t size);

}  // namespace jpeg
