#include "jpeg/jpeg_decode.h"

#include <cstdio>
#include <limits>

#include "jpeg/jpeg_errors.h"

namespace jpeg {
namespace {

using detail::ErrorManager;

// Data can claim up to 65500 x 65500 in a few bytes; refuse what no picture of ours needs
// before allocating for it.
constexpr JDIMENSION kMaxDimension = 16384;

// Creation, header and start of decompression. False after a libjpeg error.
bool StartStage(jpeg_decompress_struct* cinfo, ErrorManager* err, const unsigned char* data,
                unsigned long size) {
    if (setjmp(err->jump) != 0) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->dct_method = JDCT_FLOAT;
    cinfo->out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_width > kMaxDimension || cinfo->output_height > kMaxDimension) {
        std::snprintf(err->message, sizeof err->message,
                      "Maximum supported image dimension is %u pixels", kMaxDimension);
        return false;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

// The scanlines into `pixels` (rows of `stride` bytes), then the end of decompression.
bool ReadStage(jpeg_decompress_struct* cinfo, ErrorManager* err, std::uint8_t* pixels,
               std::size_t stride) {
    if (setjmp(err->jump) != 0) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(cinfo->output_scanline) * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Destroys the decompressor on every way out, including a failed allocation.
class Decompressor {
  public:
    Decompressor() { detail::InstallErrorManager(err_, cinfo_.err); }
    ~Decompressor() { jpeg_destroy_decompress(&cinfo_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct* Info() noexcept { return &cinfo_; }
    ErrorManager* Errors() noexcept { return &err_; }

  private:
    // Zeroed, so destroying is safe even when creation failed.
    jpeg_decompress_struct cinfo_{};
    ErrorManager err_{};
};

}  // namespace

RgbImage DecodeJpeg(const unsigned char* data, std::size_t size) {
    static_assert(std::numeric_limits<unsigned long>::max() >=
                  std::numeric_limits<std::size_t>::max());
    Decompressor d;
    if (!StartStage(d.Info(), d.Errors(), data, size)) {
        throw EJPEG(d.Errors()->message);
    }
    if (d.Info()->output_components != 3) {
        throw EJPEG("Unsupported color conversion request");
    }
    RgbImage image;
    image.width = static_cast<std::int32_t>(d.Info()->output_width);
    image.height = static_cast<std::int32_t>(d.Info()->output_height);
    image.pixels.resize(image.Stride() * static_cast<std::size_t>(image.height));
    if (!ReadStage(d.Info(), d.Errors(), image.pixels.data(), image.Stride())) {
        throw EJPEG(d.Errors()->message);
    }
    return image;
}

}  // namespace jpeg
