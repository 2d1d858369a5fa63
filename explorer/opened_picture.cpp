/*
 * Reads a picture's recorded settings by giving the option reader the options a command line would
 * hold, then checks the result in stages. OpenedSettings returns only when each stage has passed,
 * with the settings and the request they read as. Both public functions reach the memory check
 * through ProblemOf.
 */
#include "explorer/opened_picture.h"

#include "run/memory_budget.h"
#include "run/option_reader.h"
#include "run/outputs/picture_file.h"
#include "run/settings/field_reading.h"
#include "run/settings/option_table.h"
#include "run/trajectory_starts.h"

namespace explorer {

namespace {

// The name must be in the option table, as the entry found is dereferenced at once.
void Give(run::OptionReader& reader, const char* name, const std::string& value) {
    const run::OptionEntry* entry = run::FindOption(name);
    reader.Apply(*entry, run::MainSpelling(*entry), value);
}

// The request is taken by value, so setting the thread count leaves the caller's as it was.
std::string ProblemOf(const run::RunOptions& options, render::RenderRequest request) {
    request.threads = run::ThreadsOf(options);
    return run::MemoryProblem(options, request);
}

}  // namespace

std::string MemoryProblemOf(const run::RenderSettings& settings,
                            const render::RenderRequest& request, std::int32_t threads) {
    run::RunOptions options;
    options.settings = settings;
    options.output = kPictureOutput;
    options.jobs = threads;
    return ProblemOf(options, request);
}

OpenedPicture OpenedSettings(const std::string& path, run::ImageSize size, std::int32_t threads) {
    run::OptionReader reader(run::InitialSettings(), run::ReadPictureFile);
    Give(reader, "from", path);
    Give(reader, "size", run::SizeText(size));
    Give(reader, "jobs", std::to_string(threads));
    Give(reader, "output", kPictureOutput);
    const run::RunOptions options = std::move(reader).Finish();
    render::RenderRequest request;
    try {
        request = run::ReadSettings(options.settings);
    } catch (const run::SettingError& error) {
        // Turned into a UsageError so that callers catch unreadable settings and refused options
        // alike.
        throw run::UsageError(error.what(), false);
    }
    if (const std::string problem = ProblemOf(options, request); !problem.empty()) {
        throw run::UsageError(problem, false);
    }
    // Probed on a copy, so the request returned does not take on this thread count.
    render::RenderRequest probed = request;
    probed.threads = threads;
    if (const std::string problem = run::StartsProblem(probed, [] { return true; });
        !problem.empty()) {
        throw run::UsageError(problem, false);
    }
    return {options.settings, request};
}

}  // namespace explorer
