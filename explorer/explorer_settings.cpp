/*
 * Derives from the settings on show what is needed to draw them again outside the window: a
 * command line or the equal run options for an export, for a still picture or a turntable. Both
 * forms start from CommandLineSettings and share Turned and TurnOf, so that the copied command and
 * the export agree. It also decides whether a change of settings needs new counts or only new
 * colours.
 */
#include "explorer/explorer_settings.h"

#include <algorithm>
#include <tuple>

#include "run/settings/field_reading.h"
#include "run/settings/look_text.h"

namespace explorer {

namespace {

// Characters a POSIX shell takes literally anywhere in a word.
bool IsSafe(char c) {
    // Whatever is not listed, such as a space, $ or ~, makes ShellQuoted quote the whole word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_./=:,+%@").find(c) != std::string_view::npos;
}

}  // namespace

run::RenderSettings OpeningSettings() {
    run::RenderSettings settings = run::InitialSettings();
    run::ApplySetting(settings, "type", "density");
    run::ApplySetting(settings, "trajectories", "8");
    run::ApplySetting(settings, "count", "10000000");
    return settings;
}

bool OnlyColoursDiffer(const run::RenderSettings& a, const run::RenderSettings& b) {
    return OnlyColoursDiffer(run::ReadSettings(a), run::ReadSettings(b));
}

bool OnlyColoursDiffer(const render::RenderRequest& a, const render::RenderRequest& b) {
    if (a.type != render::DrawType::Density || b.type != render::DrawType::Density) {
        return false;
    }
    // Each value the counts depend on belongs in this tuple: one left out would make a change of
    // it pass as a change of colours, and the window would recolour the old counts.
    const auto counted = [](const render::RenderRequest& r) {
        return std::tuple(r.params.a, r.params.b, r.params.c, r.params.Count, r.pixelScale,
                          r.offsetLeft, r.offsetTop, r.plane, r.view, r.density.supersample,
                          r.trajectories, r.width, r.height, r.runSteps);
    };
    return counted(a) == counted(b);
}

run::RenderSettings CommandLineSettings(const run::RenderSettings& shown) {
    run::RenderSettings settings = shown;
    // Put back to their defaults, these three have the default's text, and so CommandLineArguments
    // leaves them out.
    if (!render::CountsPixels(settings.type)) {
        const run::RenderSettings defaults = run::InitialSettings();
        settings.trajectories = defaults.trajectories;
        settings.depth = defaults.depth;
        settings.glow = defaults.glow;
    }
    return settings;
}

std::vector<std::string> CommandLineArguments(const run::RenderSettings& shown,
                                              const std::string& output) {
    const run::RenderSettings defaults = run::InitialSettings();
    const run::RenderSettings settings = CommandLineSettings(shown);
    std::vector<std::string> arguments;
    for (const std::string_view name : run::SettingNames()) {
        // Count and size are written after the loop whatever their values, so here they would come
        // twice.
        if (name == "count" || name == "size" || (name == "plane" && settings.view)) {
            continue;
        }
        const std::string text = run::SettingText(settings, name);
        if (text != run::SettingText(defaults, name)) {
            arguments.push_back(run::OptionOf(name));
            arguments.push_back(text);
        }
    }
    for (const std::string_view name : {"count", "size"}) {
        arguments.push_back(run::OptionOf(name));
        arguments.push_back(run::SettingText(settings, name));
    }
    // These two stay last: TurntableArguments finds its place by counting two back from the end.
    arguments.push_back("-o");
    arguments.push_back(output);
    return arguments;
}

namespace {

// The view a turntable starts from, and the yaw sweep of its whole turn, one frame's step
// short of it so that the last frame leads back into the first.
run::RenderSettings Turned(const run::RenderSettings& shown) {
    run::RenderSettings turned = shown;
    // From here on the view is set, which TurnOf relies on when it reads the yaw without asking.
    turned.view = shown.view.value_or(render::ViewAngles{});
    return turned;
}

run::SweepText TurnOf(const run::RenderSettings& turned, int frames) {
    const double first = turned.view->yaw;
    // With 36 frames from a yaw of 30 the step is 10 and the last yaw 380, not wrapped to 20, so
    // that the sweep keeps rising. A single frame gives a last yaw equal to the first, and max
    // keeps a count of 0 from dividing by zero.
    const double last = first + 360.0 - 360.0 / std::max(frames, 1);
    return {"yaw", run::DecimalText(first), run::DecimalText(last)};
}

}  // namespace

std::vector<std::string> TurntableArguments(const run::RenderSettings& shown,
                                            const std::string& output, int frames) {
    const run::RenderSettings turned = Turned(shown);
    std::vector<std::string> arguments = CommandLineArguments(turned, output);
    const run::SweepText turn = TurnOf(turned, frames);
    const std::vector<std::string> sweep{"--frames", std::to_string(frames), "--sweep",
                                         turn.name + "=" + turn.first + ":" + turn.last};
    arguments.insert(arguments.end() - 2, sweep.begin(), sweep.end());
    return arguments;
}

run::RunOptions ExportOptions(const run::RenderSettings& shown, const std::string& output) {
    run::RunOptions options;
    options.settings = CommandLineSettings(shown);
    options.output = output;
    return options;
}

run::RunOptions TurntableOptions(const run::RenderSettings& shown, const std::string& output,
                                 int frames) {
    const run::RenderSettings turned = Turned(shown);
    run::RunOptions options = ExportOptions(turned, output);
    options.animation.frames = frames;
    options.animation.sweepTexts.push_back(TurnOf(turned, frames));
    return options;
}

std::string ShellQuoted(std::string_view word) {
    // An empty word goes on to the quotes and becomes '', since without them it would vanish from
    // the line.
    if (!word.empty() && std::all_of(word.begin(), word.end(), IsSafe)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one
        // and opens them again: it's becomes 'it'\''s'.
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
