/*
 * Parses the arguments, answers help and version itself, and hands any other action to run::Run.
 * The streams, the interrupt flag and a way to make progress bars travel there in a
 * RunEnvironment, and the status that Run returns becomes the program's.
 */
#include "cli/run_cli.h"

#include <memory>

#include "cli/parsing/help_text.h"
#include "cli/parsing/options.h"
#include "cli/progress.h"
#include "run/outputs/picture_file.h"
#include "run/run.h"

namespace cli {

namespace {

int PrintText(const CliEnvironment& env, const std::string& text) {
    // Flushed before the test below, so that a failed write shows in the stream's state.
    env.out << text << std::flush;
    if (!env.out) {
        env.err << run::kProgramName << ": write error\n";
        return run::kExitFailure;
    }
    return run::kExitSuccess;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
    const run::RenderSettings initial = run::InitialSettings();
    run::RunOptions options;
    try {
        options =
            ParseOptions(args, initial, env.readPicture ? env.readPicture : run::ReadPictureFile);
    } catch (const run::UsageError& error) {
        env.err << run::kProgramName << ": " << error.what() << "\n";
        if (error.WantsHint()) {
            env.err << UsageHint();
        }
        return run::kExitUsage;
    }
    if (options.action == run::Action::Help) {
        return PrintText(env, HelpText(initial));
    }
    if (options.action == run::Action::Version) {
        return PrintText(env, VersionText());
    }
    // The factory makes a meter for whichever unit the run counts. It holds `env` by reference, so
    // it must not be used after this call returns.
    const run::RunEnvironment runEnv{
        env.err, env.standardOutput, env.interrupted,
        [&env](std::string_view unit) -> std::unique_ptr<run::ProgressDisplay> {
            return std::make_unique<ProgressMeter>(env.err, env.errIsTerminal, unit);
        }};
    // The options are moved away and must not be read after this point.
    return run::Run(std::move(options), runEnv);
}

}  // namespace cli
