/*
 * Reads a frame range and a picture part from their texts and settles how many threads a run uses.
 * Both parsers split at the first separator, read each side with ParseWholeText from 1 up, and
 * give nothing when the separator is absent or either side does not convert.
 */
#include "run/settings/run_options.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "run/settings/look_text.h"

namespace run {

std::optional<FrameRange> ParseFrameRangeText(std::string_view text) {
    constexpr std::int32_t kMostFrames = std::numeric_limits<std::int32_t>::max();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> first = ParseWholeText(text.substr(0, colon), 1, kMostFrames);
    const std::optional<std::int32_t> last = ParseWholeText(text.substr(colon + 1), 1, kMostFrames);
    if (!first || !last) {
        return std::nullopt;
    }
    // The order is not looked at here: "9:3" comes back as {9, 3}.
    return FrameRange{*first, *last};
}

std::optional<PicturePart> ParsePartText(std::string_view text) {
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> index = ParseWholeText(text.substr(0, slash), 1, kMost);
    const std::optional<std::int32_t> parts = ParseWholeText(text.substr(slash + 1), 1, kMost);
    // "3/2" is refused at this point, "2/2" passes.
    if (!index || !parts || *index > *parts) {
        return std::nullopt;
    }
    return PicturePart{*index, *parts};
}

std::int32_t ThreadsOf(const RunOptions& options) {
    if (options.jobs > 0) {
        return options.jobs;
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    return static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace run
