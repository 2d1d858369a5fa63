#include "jpeg/jpeg_encode.h"

#include <cstdlib>

#include "jpeg/jpeg_errors.h"

namespace jpeg {
namespace {

using detail::ErrorManager;

void SetParameters(jpeg_compress_struct* cinfo, const EncodeOptions& options) {
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, options.quality, TRUE);
    cinfo->JFIF_minor_version = 2;
    cinfo->restart_in_rows = static_cast<int>(options.restartRows);
    cinfo->optimize_coding = TRUE;
    // Full-resolution chroma: the thin coloured lines of the attractor would blur otherwise.
    for (int i = 0; i < cinfo->num_components; ++i) {
        cinfo->comp_info[i].h_samp_factor = 1;
        cinfo->comp_info[i].v_samp_factor = 1;
    }
}

// The whole compression into libjpeg's memory destination. False after a libjpeg error;
// `*out` may then hold a partial buffer, which the caller frees.
bool CompressStage(jpeg_compress_struct* cinfo, ErrorManager* err, const RgbImage* image,
                   const EncodeOptions* options, unsigned char** out, unsigned long* outSize) {
    if (setjmp(err->jump) != 0) {
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, out, outSize);
    cinfo->image_width = static_cast<JDIMENSION>(image->width);
    cinfo->image_height = static_cast<JDIMENSION>(image->height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    SetParameters(cinfo, *options);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg only reads the rows, but its row type is not const.
        JSAMPROW row =
            const_cast<std::uint8_t*>(image->Row(static_cast<std::int32_t>(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// Owns the compressor and libjpeg's output buffer on every way out.
class Compressor {
  public:
    Compressor() { detail::InstallErrorManager(err_, cinfo_.err); }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo_);
        std::free(out_);  // allocated by libjpeg's memory destination with malloc
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Run(const RgbImage& image, const EncodeOptions& options) {
        return CompressStage(&cinfo_, &err_, &image, &options, &out_, &outSize_);
    }
    const char* Message() const noexcept { return err_.message; }
    std::vector<std::uint8_t> Output() const { return {out_, out_ + outSize_}; }

  private:
    jpeg_compress_struct cinfo_{};  // zeroed, so destroying is safe even if creation failed
    ErrorManager err_{};
    unsigned char* out_ = nullptr;
    unsigned long outSize_ = 0;
};

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const RgbImage& image, const EncodeOptions& options) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != image.Stride() * static_cast<std::size_t>(image.height)) {
        throw EJPEG("Picture size does not match its pixels");
    }
    Compressor compressor;
    if (!compressor.Run(image, options)) {
        throw EJPEG(compressor.Message());
    }
    return compressor.Output();
}

}  // namespace jpeg
