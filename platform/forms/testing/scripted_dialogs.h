// Dialogs that answer from a script and record what they were asked, for tests.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialogs.h"

namespace forms {

class ScriptedDialogs : public Dialogs {
  public:
    struct SaveRequest {
        std::string fileName;
        int filterIndex = 0;
        std::string filter;
    };
    struct Box {
        std::string caption;
        std::string message;
    };

    // Answers, used in order: a name confirms the Save dialog with that full path, nullopt
    // cancels it; a colour accepts the colour dialog with that colour. An empty queue cancels.
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<gfx::Colour>> colourAnswers;

    // What was asked, in order.
    std::vector<SaveRequest> saveRequests;
    std::vector<gfx::Colour> colourRequests;
    std::vector<std::string> errors;  // MessageDlgError
    std::vector<Box> exceptions;      // ShowException
    std::vector<std::string> urls;

    // Runs while any dialog is open, as a modal dialog's own loop would let things happen.
    std::function<void()> whileOpen;

    bool ExecuteSave(std::string& fileName, int& filterIndex, std::string_view filter) override;
    bool ExecuteColour(gfx::Colour& colour) override;
    void MessageDlgError(const std::string& message) override;
    void ShowException(const std::string& caption, const std::string& message) override;
    void OpenUrl(const std::string& url) override;

  private:
    void Open();
};

}  // namespace forms
