// Whether the program can expect a display before Qt is started: Qt's own failure without one
// is an abort whose text suggests reinstalling the program.
#pragma once

#include <optional>
#include <string>

namespace forms {

// The line to print when Qt's platform is left to its default (no QT_QPA_PLATFORM) and
// neither DISPLAY nor WAYLAND_DISPLAY is set; nothing when Qt may find a display. The
// arguments are those variables' values, null when unset.
std::optional<std::string> NoDisplayMessage(const char* qpaPlatform, const char* display,
                                            const char* waylandDisplay);

}  // namespace forms
