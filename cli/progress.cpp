/*
 * Turns step counts and elapsed time into a one-line text bar and redraws it in place on a stream.
 * FormatProgress only builds the text. ProgressMeter decides whether a call draws at all, and
 * keeps in shown_ and lastDrawn_ what stands on the line, so that Finish erases only a bar that
 * was drawn.
 */
#include "cli/progress.h"

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

constexpr double kSilentSeconds = 1.0;
constexpr double kRedrawSeconds = 0.2;
constexpr int kBarWidth = 24;

std::string Rate(double stepsPerSecond, std::string_view what) {
    const char* unit = "";
    double value = stepsPerSecond;
    if (value >= 1e9) {
        value /= 1e9;
        unit = "G ";
    } else if (value >= 1e6) {
        value /= 1e6;
        unit = "M ";
    } else if (value >= 1e3) {
        value /= 1e3;
        unit = "k ";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text + std::string(what) + "/s";
}

// Rounds up, so 0.2 seconds left still reads 0:01; 3725 seconds reads 1:02:05.
std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string FormatProgress(std::int64_t done, std::int64_t total, double elapsedSeconds,
                           std::string_view unit) {
    // A total of 0 counts as finished and also avoids dividing by zero. `done` must stay within 0
    // and total, since both string lengths below come from the fraction: 0.45 gives 10 '#' and 14
    // '-'.
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    const int filled = static_cast<int>(fraction * kBarWidth);
    std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
    text += percent;
    // Both values end up as divisors, so the rate and the time left wait until neither is zero.
    if (done > 0 && elapsedSeconds > 0) {
        const double rate = static_cast<double>(done) / elapsedSeconds;
        text += "  " + Rate(rate, unit) + "  " +
                Duration(static_cast<double>(total - done) / rate) + " left";
    }
    return text;
}

void ProgressMeter::Update(std::int64_t done, std::int64_t total, double elapsedSeconds) {
    if (!enabled_ || elapsedSeconds < kSilentSeconds ||
        (shown_ && elapsedSeconds - lastDrawn_ < kRedrawSeconds)) {
        return;
    }
    // A bar that cannot be drawn is no reason to stop the render, so the stream's state is
    // not checked here.
    out_ << '\r' << FormatProgress(done, total, elapsedSeconds, unit_) << "\x1b[K" << std::flush;
    // Set only after a drawing; skipped calls leave lastDrawn_ alone, so the redraw interval runs
    // from the last bar drawn.
    shown_ = true;
    lastDrawn_ = elapsedSeconds;
}

void ProgressMeter::Finish() {
    if (shown_) {
        out_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }
}

}  // namespace cli
