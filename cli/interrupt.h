// Ctrl+C, SIGTERM and SIGHUP ask a render to stop between chunks of steps instead of killing
// it, so that a half finished file is never left behind.
#pragma once

#include <csignal>

namespace cli {

// Catches SIGINT, SIGTERM and SIGHUP from now on. The first of each sets the returned flag to
// 128 plus the signal's number, the exit status it asks for; the handler then steps aside, so
// a second one ends the process at once. A signal the process was started with ignored stays
// ignored.
const volatile std::sig_atomic_t* CatchInterrupt();

}  // namespace cli
