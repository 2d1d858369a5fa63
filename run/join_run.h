// --join: the parts that --part wrote (run/part_run.h) added up and the picture written, byte
// for byte as a single run of the same settings writes it.
#pragma once

#include <string>
#include <vector>

#include "render/engine/render.h"
#include "run/outputs/part_file.h"
#include "run/run_environment.h"
#include "run/settings/run_options.h"

namespace run {

// The parts of one picture taken in any order, each checked against the first: the same
// settings, version, size, trajectories and number of parts, every part once.
class PartSet {
  public:
    // Throws UsageError naming the file when it is no part of the picture the first was, or
    // a part given before.
    void Add(const std::string& name, const PartFile& part);
    // "--join: part I/N is missing ..." for the parts not yet added; empty when none is.
    std::string MissingText() const;
    // The first part's: the picture's settings and size.
    const PartInfo& Picture() const { return first_; }
    // The counts summed, the steps added and the failure of the lowest-numbered failing
    // trajectory, as a whole render's result holds them (before colouring).
    render::RenderResult TakeResult();

  private:
    PartInfo first_;
    std::string firstName_;
    std::vector<std::string> names_;  // by part, empty while missing
    render::RenderResult sum_;
};

// Colours a density result's counts as render::Render does after counting.
void ColourCounts(render::RenderResult& result, const render::DensitySettings& density);

// The settings a join draws with: those the part recorded, with the colouring settings given
// beside --join (options.joinSettings) in place of theirs. Throws SettingError.
RenderSettings JoinedSettings(const RunOptions& options, const PartInfo& part,
                              const std::string& partName);

// Runs --join: reads and checks every part, then writes the picture and its --counts as
// run::Run writes them. The exit status.
int RunJoin(const RunOptions& options, const RunEnvironment& env);

}  // namespace run
