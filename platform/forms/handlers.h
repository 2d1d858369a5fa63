// Event handlers run through here, the way the old message loop ran them: an exception that
// leaves a handler is reported by the application and the program goes on. No exception may
// cross Qt's event loop.
#pragma once

#include <functional>
#include <utility>

namespace forms {

void Invoke(const std::function<void()>& handler) noexcept;

// A slot for Qt's connect() that runs `handler` through Invoke.
template <class F>
auto Handler(F handler) {
    return [handler = std::function<void()>(std::move(handler))] { Invoke(handler); };
}

}  // namespace forms
