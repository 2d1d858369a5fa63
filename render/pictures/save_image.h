// Saving an image as a bitmap file: the extension rule of the Save command and the write.
#pragma once

#include <string>
#include <string_view>

#include "gfx/bitmap.h"

namespace render {

// The text from the last "." to the end, or empty when a "/" follows that "." or there is
// none.
std::string ExtractFileExt(std::string_view name);

// The name with ".bmp" appended unless its extension is exactly ".bmp" (capitals differ).
std::string TargetFileName(std::string_view fileName);

// Writes `image` as a bitmap file under TargetFileName(fileName), replacing any file of that
// name without a question. Failures pass on as EFCreateError or EWriteError; an earlier file
// of that name is then left as it was.
void SaveBitmapFile(std::string_view fileName, const gfx::Bitmap& image);

}  // namespace render
