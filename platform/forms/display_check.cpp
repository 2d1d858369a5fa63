/*
 * Decides from three environment values whether a display can be expected, and supplies the
 * message for when none can.
 */
#include "forms/display_check.h"

namespace forms {

namespace {

// An empty value counts as unset, so DISPLAY="" with the other two null still yields the message.
bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<std::string> NoDisplayMessage(const char* qpaPlatform, const char* display,
                                            const char* waylandDisplay) {
    if (IsSet(qpaPlatform) || IsSet(display) || IsSet(waylandDisplay)) {
        return std::nullopt;
    }
    return "quivvel: no display to show its windows on (neither DISPLAY nor WAYLAND_DISPLAY is "
           "set); start it in a desktop session or under xvfb-run, or draw pictures without a "
           "display with quivvel-render";
}

}  // namespace forms
