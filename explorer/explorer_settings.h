// The settings the explorer opens with and the quivvel-render command line that draws what
// it shows. The settings are quivvel-render's own (run::RenderSettings), changed only through
// their names, so that every setting the command line knows is carried along.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/settings/run_options.h"
#include "run/settings/settings.h"

namespace explorer {

// The attractor as quivvel-render draws it by default, but as a density picture of ten
// million steps shared by eight trajectories, which the explorer refines on every core.
run::RenderSettings OpeningSettings();

// True when both are density pictures whose counts are the same, so that the second is the
// first coloured differently (the tone curve, gamma, exposure, gradient, colours and glow
// only colour). Both must read (run::ReadSettings).
bool OnlyColoursDiffer(const run::RenderSettings& a, const run::RenderSettings& b);
// The same for requests read from settings (run::ReadSettings).
bool OnlyColoursDiffer(const render::RenderRequest& a, const render::RenderRequest& b);

// The settings a command line of these carries: as they are, but for a dots or line picture
// without the settings only a density picture uses, which quivvel-render refuses there.
run::RenderSettings CommandLineSettings(const run::RenderSettings& shown);

// The arguments after the program's name: every setting whose text differs from
// quivvel-render's default (never --plane with --view: a view replaces the plane), then
// --count, --size and -o `output`, of CommandLineSettings(shown).
std::vector<std::string> CommandLineArguments(const run::RenderSettings& settings,
                                              const std::string& output);

// The arguments of a turntable of `frames` frames written to `output`: those of the picture,
// with a view whose yaw sweeps a whole turn from the current one, one frame's step short of
// it so that the last frame leads back into the first.
std::vector<std::string> TurntableArguments(const run::RenderSettings& shown,
                                            const std::string& output, int frames);

// What File > Export runs: the options the command line of CommandLineArguments gives, made as
// values, not yet checked together (run::CheckedOptions).
run::RunOptions ExportOptions(const run::RenderSettings& shown, const std::string& output);

// The same for File > Export Turntable, as TurntableArguments gives them.
run::RunOptions TurntableOptions(const run::RenderSettings& shown, const std::string& output,
                                 int frames);

// A word as a POSIX shell reads it back: as it is when it is made of safe characters only,
// otherwise in single quotes.
std::string ShellQuoted(std::string_view word);

// "quivvel-render" and the arguments, each quoted, on one line.
std::string CommandLineText(const std::vector<std::string>& arguments);

}  // namespace explorer
