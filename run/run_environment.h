// What a run is given by the front end that starts it: where its messages go, the flag a signal
// or a Cancel sets, and how its progress is shown; the exit statuses and the failure texts every
// front end shares.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "files/byte_sink.h"
#include "render/engine/render.h"

namespace run {

// The name messages start with, the command's, whichever front end runs it.
inline constexpr std::string_view kProgramName = "quivvel-render";

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;        // a step or the write failed
inline constexpr int kExitUsage = 2;          // a bad command line or value
inline constexpr int kExitInterrupted = 130;  // Ctrl+C
inline constexpr int kExitTerminated = 143;   // SIGTERM
inline constexpr int kExitHangUp = 129;       // SIGHUP

// What shows how far a run has come: the command line's progress bar, the explorer's.
class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    virtual void Update(std::int64_t done, std::int64_t total, double elapsedSeconds) = 0;
    // The run is over; called before any message it ends with.
    virtual void Finish() = 0;
};

// Makes the display of a run counting `unit` ("steps", "frames").
using ProgressDisplayMaker = std::function<std::unique_ptr<ProgressDisplay>(std::string_view unit)>;

struct RunEnvironment {
    std::ostream& err;                // messages, each a line starting with kProgramName
    render::ByteSink standardOutput;  // the image for "-o -"
    // Set by Ctrl+C, SIGTERM or SIGHUP (or a Cancel): to the exit status they ask for, or any
    // other value for Ctrl+C's.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    ProgressDisplayMaker progress = {};  // no display when empty
};

// True once Ctrl+C was pressed (or SIGTERM or SIGHUP came).
bool Interrupted(const RunEnvironment& env);

// The exit status of a run the signal stopped: 130, 143 or 129.
int InterruptedStatus(const RunEnvironment& env);

// The environment's display for `unit`, or one that shows nothing.
std::unique_ptr<ProgressDisplay> ShowProgress(const RunEnvironment& env, std::string_view unit);

// "quivvel-render: " on the environment's error stream, for a message to follow.
std::ostream& Complain(const RunEnvironment& env);

// What stopped a render, as every front end says it: "step N: ...", with "trajectory k: "
// before it when one of several trajectories failed.
std::string FailureText(const render::RenderFailure& failure);

}  // namespace run
