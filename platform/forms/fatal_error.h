// The texts an exception is reported with, and the program's outermost frame: an error that
// escapes start-up is shown in the "Application Error" box and ends the program with code 1.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "forms/dialogs.h"

namespace forms {

class Application;

inline constexpr std::string_view kFatalErrorCaption = "Application Error";

// The message of a run-time-layer exception, or the nearest thing for any other.
std::string ExceptionMessage(const std::exception& e);
// "EOutOfResources" and the like; "Exception" when the class has no such name.
std::string ExceptionClassName(const std::exception& e);

// "Exception EOutOfResources in module quivvel: Not enough timers available."
std::string FatalErrorText(const std::exception& e, std::string_view module);

// Makes the application object, lets `startUp` set it up and create the windows, and runs
// it. Returns the exit code: 0 after a normal end, 1 after the fatal-error box. Without
// dialogs, Qt's own are used.
int Execute(const std::function<void(Application&)>& startUp,
            std::shared_ptr<Dialogs> dialogs = nullptr);

}  // namespace forms
