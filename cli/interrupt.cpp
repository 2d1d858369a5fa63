#include "cli/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

// The exit status the shell gives a process ended by the signal, so that scripts see the
// same number whether the run stopped itself or was killed.
extern "C" void OnInterrupt(int signal) {
    interrupted = 128 + signal;
}

}  // namespace

const volatile std::sig_atomic_t* CatchInterrupt() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        struct sigaction previous {};
        // A shell that starts us in the background ignores Ctrl+C for us, and nohup ignores
        // SIGHUP; that stays so.
        if (sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            sigaction(signal, &previous, nullptr);
        }
    }
    return &interrupted;
}

}  // namespace cli
