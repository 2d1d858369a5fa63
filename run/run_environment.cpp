/*
 * Answers the runs' questions from what the front end supplied, where a null flag means never
 * interrupted and an empty display maker means nothing is shown.
 */
#include "run/run_environment.h"

namespace run {

bool Interrupted(const RunEnvironment& env) {
    return env.interrupted != nullptr && *env.interrupted != 0;
}

int InterruptedStatus(const RunEnvironment& env) {
    // Read once into a local, as a second signal could change the flag between the comparisons and
    // the return. A flag of 1 gives 130.
    const int status = env.interrupted != nullptr ? *env.interrupted : 0;
    return status == kExitTerminated || status == kExitHangUp ? status : kExitInterrupted;
}

std::string FailureText(const render::RenderFailure& failure) {
    const std::string text = "step " + std::to_string(failure.step) + ": " + failure.message;
    // Trajectory 0 stands for no trajectory to name.
    return failure.trajectory == 0
               ? text
               : "trajectory " + std::to_string(failure.trajectory) + ": " + text;
}

std::unique_ptr<ProgressDisplay> ShowProgress(const RunEnvironment& env, std::string_view unit) {
    class Silent final : public ProgressDisplay {
        void Update(std::int64_t, std::int64_t, double) override {}
        void Finish() override {}
    };
    if (env.progress) {
        return env.progress(unit);
    }
    return std::make_unique<Silent>();
}

std::ostream& Complain(const RunEnvironment& env) {
    return env.err << kProgramName << ": ";
}

}  // namespace run
