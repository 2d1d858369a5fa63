// quivvel-render from its arguments to its exit status, with the process's streams passed
// in so that tests can run it in place.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/parsing/options.h"
#include "render/engine/render.h"
#include "render/pictures/byte_sink.h"

namespace cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;        // a step or the write failed
inline constexpr int kExitUsage = 2;          // a bad command line or value
inline constexpr int kExitInterrupted = 130;  // Ctrl+C
inline constexpr int kExitTerminated = 143;   // SIGTERM
inline constexpr int kExitHangUp = 129;       // SIGHUP

struct CliEnvironment {
    std::ostream& out;  // --help, --version
    std::ostream& err;  // messages and the progress bar
    bool errIsTerminal = false;
    render::ByteSink standardOutput;  // the image for "-o -"
    // Set by Ctrl+C, SIGTERM or SIGHUP: to the exit status they ask for, or any other value
    // for Ctrl+C's.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    PictureReader readPicture;  // for --from; ReadPictureFile when empty
    // Told the steps (or frames) done and in all as the progress bar is; for callers without
    // a terminal, such as the explorer's exports.
    std::function<void(std::int64_t done, std::int64_t total)> progress = {};
};

// True once Ctrl+C was pressed (or SIGTERM or SIGHUP came).
bool Interrupted(const CliEnvironment& env);

// The exit status of a run the signal stopped: 130, 143 or 129.
int InterruptedStatus(const CliEnvironment& env);

// What stopped a render, as quivvel-render says it: "step N: ...", with "trajectory k: "
// before it when one of several trajectories failed.
std::string FailureText(const render::RenderFailure& failure);

// The current decimal separator is the one default texts are written with.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace cli
