/*
 * Finds two outputs of one run that would land in the same file. OutputFiles lists the names as
 * they will be written, each with its option, and SameFileProblem compares them in pairs and words
 * the first clash as a message.
 */
#include "run/outputs/output_names.h"

#include <utility>
#include <vector>

#include "files/file_output.h"
#include "run/outputs/frame_names.h"
#include "run/outputs/video.h"

namespace run {

namespace {

// Each output file with the option that names it. An animation's numbered frames differ from
// one another, so its first frame stands for them all.
std::vector<std::pair<std::string, std::string>> OutputFiles(const RunOptions& options) {
    const std::int32_t frames = options.animation.frames;
    // A name that VideoFormatOf recognises is compared as it stands, since the whole animation
    // then goes to one file.
    const bool numbered = frames > 0 && !VideoFormatOf(options.output);
    const auto named = [&](const std::string& name) {
        return numbered ? NumberedName(name, options.animation.range.first, frames) : name;
    };
    std::vector<std::pair<std::string, std::string>> files;
    if (options.output != "-") {
        files.emplace_back("-o", named(options.output));
    }
    if (!options.countsFile.empty()) {
        files.emplace_back("--counts", named(options.countsFile));
    }
    if (!options.pointsFile.empty()) {
        files.emplace_back("--points", options.pointsFile);
    }
    if (!options.maximaFile.empty()) {
        files.emplace_back("--maxima", options.maximaFile);
    }
    if (!options.crossingsFile.empty()) {
        files.emplace_back("--crossings", options.crossingsFile);
    }
    return files;
}

}  // namespace

std::string SameFileProblem(const RunOptions& options) {
    const auto files = OutputFiles(options);
    // Each file is compared with those before it, so with three files the order is 2-1, 3-1, 3-2,
    // and the later option leads the message. Fewer than two files give no pairs and an empty
    // result.
    for (std::size_t later = 1; later < files.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (render::SameFile(files[earlier].second, files[later].second)) {
                return files[later].first + ": '" + files[later].second + "' is the same file as " +
                       files[earlier].first + " '" + files[earlier].second + "'";
            }
        }
    }
    return {};
}

}  // namespace run
