#include "cli/run.h"

#include <chrono>
#include <new>

#include "cli/field_reading.h"
#include "cli/help_text.h"
#include "cli/output.h"
#include "cli/picture_file.h"
#include "cli/progress.h"
#include "cli/recorded_settings.h"
#include "cli/render_job.h"
#include "rtl/exceptions.h"

namespace cli {

namespace {

std::ostream& Complain(const CliEnvironment& env) {
    return env.err << kProgramName << ": ";
}

bool Interrupted(const CliEnvironment& env) {
    return env.interrupted != nullptr && *env.interrupted != 0;
}

int ReportInterruption(const CliEnvironment& env) {
    Complain(env) << "interrupted; nothing written\n";
    return kExitInterrupted;
}

int PrintText(const CliEnvironment& env, const std::string& text) {
    env.out << text << std::flush;
    if (!env.out) {
        Complain(env) << "write error\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

RenderOutcome Draw(const render::RenderInputs& inputs, render::WorkingValues& values,
                   ImageSize size, const CliEnvironment& env) {
    ProgressMeter meter(env.err, env.errIsTerminal);
    const auto start = std::chrono::steady_clock::now();
    RenderOutcome outcome =
        RenderImage(inputs, values, size, [&](std::int64_t done, std::int64_t total) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            meter.Update(done, total, elapsed.count());
            return !Interrupted(env);
        });
    meter.Finish();
    return outcome;
}

std::string FailureText(const RenderOutcome& outcome) {
    if (outcome.failedStep < 0) {
        return outcome.failure;
    }
    return "step " + std::to_string(outcome.failedStep) + ": " + outcome.failure;
}

int Write(const CliOptions& options, const gfx::Bitmap& image, const std::string& stopped,
          const CliEnvironment& env) {
    if (Interrupted(env)) {
        return ReportInterruption(env);
    }
    try {
        WriteImage(options.output, *OutputKindOf(options.output), image,
                   RecordSettings(options.settings, Version(), stopped), env.standardOutput,
                   env.interrupted);
    } catch (const rtl::Exception& error) {
        if (Interrupted(env)) {
            return ReportInterruption(env);
        }
        Complain(env) << error.Message() << "\n";
        return kExitFailure;
    }
    return kExitSuccess;
}

int Render(const CliOptions& options, const CliEnvironment& env) {
    render::WorkingValues values{render::DefaultParams, 1.0, 0, 0};
    render::RenderInputs inputs;
    try {
        inputs = ReadSettings(options.settings, values);
    } catch (const SettingError& error) {
        Complain(env) << error.what() << "\n";
        return kExitUsage;
    }
    const RenderOutcome outcome = Draw(inputs, values, options.settings.size, env);
    if (outcome.status == RenderOutcome::Status::Interrupted) {
        return ReportInterruption(env);
    }
    std::string stopped;
    if (outcome.status == RenderOutcome::Status::Failed) {
        stopped = FailureText(outcome);
        Complain(env) << stopped << "\n";
        if (!options.keepPartial || !outcome.image) {
            return kExitFailure;
        }
    }
    const int written = Write(options, *outcome.image, stopped, env);
    return written != kExitSuccess || stopped.empty() ? written : kExitFailure;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
    const RenderSettings initial = InitialSettings();
    CliOptions options;
    try {
        options = ParseOptions(args, initial, env.readPicture ? env.readPicture : ReadPictureFile);
    } catch (const UsageError& error) {
        Complain(env) << error.what() << "\n";
        if (error.WantsHint()) {
            env.err << UsageHint();
        }
        return kExitUsage;
    }
    if (options.action == Action::Help) {
        return PrintText(env, HelpText(initial));
    }
    if (options.action == Action::Version) {
        return PrintText(env, VersionText());
    }
    try {
        return Render(options, env);
    } catch (const std::bad_alloc&) {
        Complain(env) << "not enough memory for a " << SizeText(options.settings.size)
                      << " image\n";
        return kExitFailure;
    }
}

}  // namespace cli
