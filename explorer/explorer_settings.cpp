#include "explorer/explorer_settings.h"

#include <algorithm>
#include <tuple>

#include "cli/settings/field_reading.h"
#include "cli/settings/look_text.h"

namespace explorer {

namespace {

// Characters a POSIX shell takes literally anywhere in a word.
bool IsSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_./=:,+%@").find(c) != std::string_view::npos;
}

}  // namespace

cli::RenderSettings OpeningSettings() {
    cli::RenderSettings settings = cli::InitialSettings();
    cli::ApplySetting(settings, "type", "density");
    cli::ApplySetting(settings, "trajectories", "8");
    cli::ApplySetting(settings, "count", "10000000");
    return settings;
}

bool OnlyColoursDiffer(const cli::RenderSettings& a, const cli::RenderSettings& b) {
    if (a.type != cli::kTypeDensity || b.type != cli::kTypeDensity) {
        return false;
    }
    const auto counted = [](const cli::RenderSettings& s) {
        const render::RenderRequest r = cli::ReadSettings(s);
        return std::tuple(r.params.a, r.params.b, r.params.c, r.params.Count, r.pixelScale,
                          r.offsetLeft, r.offsetTop, r.plane, r.view, r.density.supersample,
                          r.trajectories, r.width, r.height, r.runSteps);
    };
    return counted(a) == counted(b);
}

cli::RenderSettings CommandLineSettings(const cli::RenderSettings& shown) {
    cli::RenderSettings settings = shown;
    if (settings.type != cli::kTypeDensity) {
        const cli::RenderSettings defaults = cli::InitialSettings();
        settings.trajectories = defaults.trajectories;
        settings.depth = defaults.depth;
    }
    return settings;
}

std::vector<std::string> CommandLineArguments(const cli::RenderSettings& shown,
                                              const std::string& output) {
    const cli::RenderSettings defaults = cli::InitialSettings();
    const cli::RenderSettings settings = CommandLineSettings(shown);
    std::vector<std::string> arguments;
    for (const std::string_view name : cli::SettingNames()) {
        if (name == "count" || name == "size" || (name == "plane" && settings.view)) {
            continue;
        }
        const std::string text = cli::SettingText(settings, name);
        if (text != cli::SettingText(defaults, name)) {
            arguments.push_back(cli::OptionOf(name));
            arguments.push_back(text);
        }
    }
    for (const std::string_view name : {"count", "size"}) {
        arguments.push_back(cli::OptionOf(name));
        arguments.push_back(cli::SettingText(settings, name));
    }
    arguments.push_back("-o");
    arguments.push_back(output);
    return arguments;
}

std::vector<std::string> TurntableArguments(const cli::RenderSettings& shown,
                                            const std::string& output, int frames) {
    cli::RenderSettings turned = shown;
    turned.view = shown.view.value_or(render::ViewAngles{});
    std::vector<std::string> arguments = CommandLineArguments(turned, output);
    const double first = turned.view->yaw;
    const double last = first + 360.0 - 360.0 / std::max(frames, 1);
    const std::vector<std::string> sweep{
        "--frames", std::to_string(frames), "--sweep",
        "yaw=" + cli::DecimalText(first) + ":" + cli::DecimalText(last)};
    arguments.insert(arguments.end() - 2, sweep.begin(), sweep.end());
    return arguments;
}

std::string ShellQuoted(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), IsSafe)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
    std::string line = "quivvel-render";
    for (const std::string& argument : arguments) {
        line += ' ' + ShellQuoted(argument);
    }
    return line;
}

}  // namespace explorer
