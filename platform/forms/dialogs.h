// Every modal dialog and message box the windows open goes through this interface, so tests
// can answer them without a person and the program can use Qt's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gfx/colour.h"

namespace forms {

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // The Save As dialog. Starts from fileName (its folder and name) and the 1-based
    // filterIndex (0 means the first type); `filter` lists "Description|pattern" pairs joined
    // by "|". On confirmation stores the full path and the chosen type's index and returns
    // true; on Cancel leaves both alone and returns false. Never asks about an existing file.
    virtual bool ExecuteSave(std::string& fileName, int& filterIndex, std::string_view filter) = 0;

    // The colour dialog, opened with `colour` selected. True and the chosen colour when the
    // user accepts; false and `colour` untouched otherwise.
    virtual bool ExecuteColour(gfx::Colour& colour) = 0;

    // The "Error" box: stop icon, one OK button, the message exactly as given.
    virtual void MessageDlgError(const std::string& message) = 0;

    // A message box with the given caption, stop icon and one OK button: how the application
    // reports an exception.
    virtual void ShowException(const std::string& caption, const std::string& message) = 0;

    // Hands an address to the desktop (browser, mail program); the outcome is not reported.
    virtual void OpenUrl(const std::string& url) = 0;
};

// The entries of a "Description|pattern|Description|pattern" filter as a file dialog lists
// them: "Windows Bitmap|*.bmp" gives {"Windows Bitmap (*.bmp)"}. A description without a
// pattern is left out.
std::vector<std::string> NameFilters(std::string_view filter);

}  // namespace forms
