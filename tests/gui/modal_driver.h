// Drives a modal window that the code under test opens and runs in its own event loop.
//
// A single-shot timer is not enough: on a loaded machine the window may not be open yet when
// the timer fires, and the test then waits forever in the window's loop. These helpers poll
// until the window is there, and after a generous deadline close whatever modal window is open
// and give up, so that a test fails instead of hanging.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace gui_test {

inline constexpr std::chrono::milliseconds kModalPatience{30000};

// Runs `act` once, on the first poll at which `ready` returns true.
inline void WhenReady(std::function<bool()> ready, std::function<void()> act,
                      std::chrono::milliseconds patience = kModalPatience) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    const auto stop = [poll] {
        poll->stop();
        poll->deleteLater();
    };
    QObject::connect(poll, &QTimer::timeout, [=] {
        if (ready()) {
            stop();
            act();
        } else if (clock.elapsed() > patience.count()) {
            stop();
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    poll->start();
}

// The first visible top-level widget of type T, or nullptr.
template <class T>
T* OpenWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(w); window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// Runs `act` on the first visible top-level widget of type T once it is open.
template <class T>
void WhenOpen(std::function<void(T*)> act, std::chrono::milliseconds patience = kModalPatience) {
    WhenReady([] { return OpenWindow<T>() != nullptr; }, [act] { act(OpenWindow<T>()); }, patience);
}

}  // namespace gui_test
