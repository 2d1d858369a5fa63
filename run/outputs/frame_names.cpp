/*
 * Builds a frame's file name by text work alone, placing the zero-padded number between stem and
 * extension.
 */
#include "run/outputs/frame_names.h"

#include <algorithm>

namespace run {

namespace {

constexpr std::size_t kLeastDigits = 5;

}  // namespace

std::string NumberedName(const std::string& name, std::int32_t frame, std::int32_t frames) {
    const std::size_t digits = std::max(kLeastDigits, std::to_string(frames).size());
    std::string number = std::to_string(frame);
    // Frame 7 of 120 gets four zeros, 00007; the min stops the subtraction wrapping when the
    // number is already wider.
    number.insert(0, digits - std::min(digits, number.size()), '0');
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::size_t at = hasExtension ? dot : name.size();
    return name.substr(0, at) + "-" + number + name.substr(at);
}

}  // namespace run
