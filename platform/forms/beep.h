// The system's default beep, which refused input gives. Tests listen through a hook, since
// the offscreen platform makes no sound.
#pragma once

#include <functional>

namespace forms {

void Beep();

using BeepHook = std::function<void()>;
// Replaces what Beep does (an empty hook restores the real beep); returns the previous hook.
BeepHook SetBeepHook(BeepHook hook);

}  // namespace forms
