// quivvel-render's command line on any arguments (the input split at NUL bytes, as a process
// receives them), starting from a corpus of real command lines. Parsing ends in options or a
// usage error, nothing else; the settings of options it accepts survive being recorded and
// read back as --from reads them; and reading the fields and weighing the run's memory, which
// every accepted run does before any work, never overflows (UndefinedBehaviorSanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/parsing/options.h"
#include "rtl/exceptions.h"
#include "run/memory_budget.h"
#include "run/settings/field_reading.h"
#include "run/settings/recorded_settings.h"
#include "run/settings/settings.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "cli_options_fuzz: %s\n", what);
    std::abort();
}

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    return args;
}

// --from picture.png reads the settings of a picture made with the first settings; any other
// name is a file that cannot be read.
std::vector<render::PngText> ReadPicture(const std::string& name) {
    if (name != "picture.png") {
        throw rtl::EFOpenError(rtl::CannotOpenFileMessage(name));
    }
    return run::RecordSettings(run::InitialSettings(), "1.0.0", "");
}

void CheckRecordedSettings(const run::RunOptions& options) {
    const std::vector<render::PngText> texts = run::RecordSettings(options.settings, "1.0.0", "");
    run::RenderSettings again = run::InitialSettings();
    try {
        run::ApplyRecordedSettings(texts, "picture.png", again);
    } catch (const run::SettingError&) {
        Fail("accepted settings are refused once recorded");
    }
    if (run::RecordSettings(again, "1.0.0", "") != texts) {
        Fail("accepted settings differ once recorded and read back");
    }
}

// Fields are read only when the run starts: the settings of a run that would start.
void CheckMemory(const run::RunOptions& options) {
    try {
        render::RenderRequest request = run::ReadSettings(options.settings);
        CheckRecordedSettings(options);
        request.density.keepCounts = !options.countsFile.empty();
        request.threads = run::ThreadsOf(options);
        static_cast<void>(run::MemoryProblem(options, request));
    } catch (const run::SettingError&) {
    } catch (const rtl::EMathError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run::RunOptions options;
    try {
        options = cli::ParseOptions(Arguments(data, size), run::InitialSettings(), ReadPicture);
    } catch (const run::UsageError&) {
        return 0;
    }
    if (options.action != run::Action::Render) {
        return 0;
    }
    if (options.settings.trajectories < 1 || options.every < 1 || options.jobs < 0) {
        Fail("a count below its least value was accepted");
    }
    CheckMemory(options);
    return 0;
}
