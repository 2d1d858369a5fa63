// Saving the current image: the Save dialog's state, the extension rule and the write.
#pragma once

#include <string>
#include <string_view>

#include "gfx/bitmap.h"

namespace render {

inline constexpr std::string_view kSaveDialogFilter = "Windows Bitmap|*.bmp";

// What the Save dialog keeps between uses for the whole run.
struct SaveDialogState {
    std::string FileName;  // the last confirmed name, as the dialog returned it
    int FilterIndex = 0;
};

// The Save As dialog, so that tests can script the user's answer.
class SaveDialogPort {
  public:
    virtual ~SaveDialogPort() = default;
    // Shows the dialog starting from `state`. On confirmation stores the chosen full path in
    // state.FileName, sets state.FilterIndex to 1 and returns true; on Cancel returns false
    // and leaves `state` alone.
    virtual bool Execute(SaveDialogState& state) = 0;
};

// The text from the last "." to the end, or empty when a "/" follows that "." or there is
// none.
std::string ExtractFileExt(std::string_view name);

// The name with ".bmp" appended unless its extension is exactly ".bmp" (capitals differ).
std::string TargetFileName(std::string_view fileName);

// Asks for a name and writes `image` there as a bitmap file, replacing any file of that name
// without a question. Cancel writes nothing. Failures pass on as EFCreateError or
// EWriteError; an earlier file of that name is then left as it was.
void SaveImage(SaveDialogPort& dialog, SaveDialogState& state, const gfx::Bitmap& image);

}  // namespace render
