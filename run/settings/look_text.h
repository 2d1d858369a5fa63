// The texts of the options that only quivvel-render has: the viewpoint, the density picture's
// tone curve, brightness, anti-aliasing and depth, and the memory limit. Their numbers always
// use "." as the decimal point, whatever the locale: they are not the main window's fields.
// Each has one canonical spelling, which is what a picture records and reads back to the
// same value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "render/engine/view.h"
#include "render/look/tone_map.h"

namespace run {

// A finite number in "." notation ("1", "0.45", "-30", "2.5e-1"); no blanks, no hex.
std::optional<double> ParseDecimalText(std::string_view text);
// The shortest text that reads back to the same number.
std::string DecimalText(double value);

// "YAW,PITCH" or "YAW,PITCH,ROLL" in degrees; "none" for no view (the plane is used).
std::optional<std::optional<render::ViewAngles>> ParseViewText(std::string_view text);
std::string ViewText(const std::optional<render::ViewAngles>& view);

// "log", "linear" or "eq" (equalised), capitals allowed.
std::optional<render::Tone> ParseToneText(std::string_view text);
std::string_view ToneText(render::Tone tone);

// A whole number from `low` to `high`, plain decimal digits.
std::optional<std::int32_t> ParseWholeText(std::string_view text, std::int32_t low,
                                           std::int32_t high);

// A number of bytes, with an optional binary suffix: "512M", "4G", "1T", "65536".
std::optional<std::uint64_t> ParseByteCountText(std::string_view text);
// Bytes as the largest suffix that shows them to one decimal place ("4.0 GiB", "300 bytes").
std::string ByteCountText(std::uint64_t bytes);
// Two byte counts as texts that differ when the counts do: "4.0 MiB" and "3.9 MiB", or exact
// bytes ("4194304 bytes") where one decimal would show them alike.
std::pair<std::string, std::string> DistinctByteCounts(std::uint64_t first, std::uint64_t second);

}  // namespace run
