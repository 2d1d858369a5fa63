// The progress bar a long render shows on a terminal.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "run/run_environment.h"

namespace cli {

// "[#########-----------]  45%  71.2 M steps/s  0:12 left"; `unit` names what is counted
// ("steps", "frames").
std::string FormatProgress(std::int64_t done, std::int64_t total, double elapsedSeconds,
                           std::string_view unit = "steps");

// Draws the bar in place on one line. It stays silent when disabled (standard error is not a
// terminal) and during a render's first second, so short renders and scripts see nothing.
class ProgressMeter final : public run::ProgressDisplay {
  public:
    ProgressMeter(std::ostream& out, bool enabled, std::string_view unit = "steps")
        : out_(out), enabled_(enabled), unit_(unit) {}

    // Redraws the bar at most a few times a second.
    void Update(std::int64_t done, std::int64_t total, double elapsedSeconds) override;
    // Clears the bar, if one was drawn, leaving the cursor at the start of an empty line.
    void Finish() override;

    bool Shown() const noexcept { return shown_; }

  private:
    std::ostream& out_;
    bool enabled_;
    std::string unit_;
    bool shown_ = false;
    double lastDrawn_ = 0;
};

}  // namespace cli
