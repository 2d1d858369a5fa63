/*
 * Turns a confirmed dialog answer into a bitmap file: the name gets its extension settled first,
 * then the image is streamed into a sink supplied by the file writer.
 */
#include "render/save_image.h"

#include "render/bmp_writer.h"
#include "render/file_output.h"

namespace render {

std::string ExtractFileExt(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot before a later slash belongs to a directory: "out.v2/plot" has no extension and
    // becomes "out.v2/plot.bmp".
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

void SaveImage(SaveDialogPort& dialog, SaveDialogState& state, const gfx::Bitmap& image) {
    if (!dialog.Execute(state)) {
        return;
    }
    // Local to this write: the dialog keeps the name as the user confirmed it.
    const std::string target = TargetFileName(state.FileName);
    WriteFileSafely(target, [&image](ByteSink& sink) { WriteBmp(image, sink); });
}

}  // namespace render
