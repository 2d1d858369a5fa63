// The dialogs as Qt makes them: QFileDialog, QColorDialog and QMessageBox, all Qt's own
// widget dialogs, modal to the whole program.
#pragma once

#include "forms/dialogs.h"

namespace forms {

class QtDialogs : public Dialogs {
  public:
    bool ExecuteSave(std::string& fileName, int& filterIndex, std::string_view filter) override;
    bool ExecuteColour(gfx::Colour& colour) override;
    void MessageDlgError(const std::string& message) override;
    void ShowException(const std::string& caption, const std::string& message) override;
    void OpenUrl(const std::string& url) override;
};

}  // namespace forms
