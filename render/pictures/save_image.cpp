/*
 * Settles the name a bitmap is saved under and leaves the write itself to WriteFileSafely and
 * WriteBmp.
 */
#include "render/pictures/save_image.h"

#include "files/file_output.h"
#include "render/pictures/bmp_writer.h"

namespace render {

std::string ExtractFileExt(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot before a slash belongs to a folder, so "a.b/c" has no extension and TargetFileName
    // makes it "a.b/c.bmp".
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return {};
    }
    return std::string(name.substr(dot));
}

std::string TargetFileName(std::string_view fileName) {
    std::string target(fileName);
    if (ExtractFileExt(fileName) != ".bmp") {
        target += ".bmp";
    }
    return target;
}

void SaveBitmapFile(std::string_view fileName, const gfx::Bitmap& image) {
    WriteFileSafely(TargetFileName(fileName), [&image](ByteSink& sink) { WriteBmp(image, sink); });
}

}  // namespace render
