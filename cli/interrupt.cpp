#include "cli/interrupt.h"

#include <signal.h>

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) {
    interrupted = 1;
}

}  // namespace

const volatile std::sig_atomic_t* CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    struct sigaction previous {};
    // A shell that starts us in the background ignores Ctrl+C for us; that stays so.
    if (sigaction(SIGINT, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        sigaction(SIGINT, &previous, nullptr);
    }
    return &interrupted;
}

}  // namespace cli
