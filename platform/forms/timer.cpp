#include "forms/timer.h"

#include <string>

#include "forms/handlers.h"
#include "rtl/exceptions.h"

namespace forms {

TTimer::TTimer(QObject* parent) : QObject(parent) {
    // A coarse timer may fire up to 5% early; the splash must stay its full 1.5 s.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) {
            Invoke(OnTimer);
        }
    });
}

void TTimer::SetInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void TTimer::SetEnabled(bool enabled) {
    if (!enabled) {
        timer_.stop();
        return;
    }
    timer_.start();
    if (!timer_.isActive()) {
        throw rtl::EOutOfResources(std::string(rtl::kNotEnoughTimers));
    }
}

}  // namespace forms
