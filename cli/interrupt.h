// Ctrl+C asks a render to stop between chunks of steps instead of killing it, so that a half
// finished file is never left behind.
#pragma once

#include <csignal>

namespace cli {

// Catches SIGINT from now on. The first one sets the returned flag; the handler then steps
// aside, so a second Ctrl+C ends the process at once. A SIGINT the process was started with
// ignored stays ignored.
const volatile std::sig_atomic_t* CatchInterrupt();

}  // namespace cli
