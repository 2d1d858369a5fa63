/*
 * Stands in for real dialogs: each call records its request and, except for OpenUrl, then runs
 * whileOpen. The save and colour dialogs take their next queued answer only after that, so the
 * callback can inspect the request and still queue the reply.
 */
#include "forms/testing/scripted_dialogs.h"

namespace forms {

namespace {

template <class T>
std::optional<T> Next(std::deque<std::optional<T>>& answers) {
    // An empty queue and a queued nullopt both come back as nullopt, but only the latter uses up
    // an entry.
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<T> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

void ScriptedDialogs::Open() {
    if (whileOpen) {
        whileOpen();
    }
}

bool ScriptedDialogs::ExecuteSave(std::string& fileName, int& filterIndex,
                                  std::string_view filter) {
    saveRequests.push_back({fileName, filterIndex, std::string(filter)});
    Open();
    const std::optional<std::string> answer = Next(saveAnswers);
    if (!answer) {
        return false;
    }
    fileName = *answer;
    // A confirmed save reports the first type, whatever index was passed in.
    filterIndex = 1;
    return true;
}

bool ScriptedDialogs::ExecuteColour(gfx::Colour& colour) {
    colourRequests.push_back(colour);
    Open();
    const std::optional<gfx::Colour> answer = Next(colourAnswers);
    if (!answer) {
        return false;
    }
    colour = *answer;
    return true;
}

void ScriptedDialogs::MessageDlgError(const std::string& message) {
    errors.push_back(message);
    Open();
}

void ScriptedDialogs::ShowException(const std::string& caption, const std::string& message) {
    exceptions.push_back({caption, message});
    Open();
}

void ScriptedDialogs::OpenUrl(const std::string& url) {
    urls.push_back(url);
}

}  // namespace forms
