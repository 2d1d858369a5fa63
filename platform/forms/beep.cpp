/*
 * Sounds the system beep through Qt unless a hook is set, in which case the hook runs instead.
 */
#include "forms/beep.h"

#include <QApplication>
#include <utility>

namespace forms {

namespace {
BeepHook& Hook() {
    static BeepHook hook;
    return hook;
}
}  // namespace

void Beep() {
    if (Hook()) {
        Hook()();
    } else {
        QApplication::beep();
    }
}

BeepHook SetBeepHook(BeepHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

}  // namespace forms
