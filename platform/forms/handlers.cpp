/*
 * Runs a handler and turns whatever it throws into a report, shown by the current application or,
 * when there is none, printed to stderr.
 */
#include "forms/handlers.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "forms/application.h"

namespace forms {

namespace {

void Report(const std::exception& e) {
    if (Application* app = Application::Current()) {
        app->HandleException(e);
    } else {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

}  // namespace

void Invoke(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        Report(e);
    } catch (...) {
        // A thrown value outside std::exception offers no message to read, so a fixed text takes
        // the same route.
        Report(std::runtime_error("Unknown exception"));
    }
}

}  // namespace forms
