/*
 * Turns the look settings from text into values and back. The parsers refuse a text with an empty
 * optional and do not throw for it, and a number counts only when from_chars uses up the whole
 * text. The decimal, view and tone writers give texts that their parsers take back, for finite
 * numbers; byte counts are written rounded, with units that ParseByteCountText does not take.
 */
#include "run/settings/look_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "run/settings/value_text.h"

namespace run {

namespace {

bool StartsNumber(std::string_view text) {
    // from_chars takes "inf", "nan" and a leading "-" but no "+" nor blanks: a number must
    // start with a digit, a sign or a point to be one here.
    return !text.empty() && (text.front() == '-' || text.front() == '.' ||
                             (text.front() >= '0' && text.front() <= '9'));
}

// Empty pieces are kept, so "1,,2" gives three parts and the middle one is later refused as a
// number. The parts point into `text` and are good only as long as its characters are.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string_view::npos;
         start = comma + 1) {
        parts.push_back(text.substr(start, comma - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

std::optional<double> ParseDecimalText(std::string_view text) {
    if (!StartsNumber(text)) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Each test stops something different: "1e999" is out of range, "1.5x" leaves a character
    // over, and "-inf" gets past StartsNumber but is not finite.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string DecimalText(double value) {
    // to_chars without a precision gives the shortest text that reads back to the same double, at
    // most 24 characters, so the buffer is large enough.
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), error == std::errc{} ? end : buffer.data());
}

// The outer optional is empty when the text is refused; the inner one is empty for "none", a valid
// answer that means no view.
std::optional<std::optional<render::ViewAngles>> ParseViewText(std::string_view text) {
    if (SameIgnoringCase(text, "none")) {
        return std::optional<render::ViewAngles>{};
    }
    const std::vector<std::string_view> parts = SplitAtCommas(text);
    if (parts.size() < 2 || parts.size() > 3) {
        return std::nullopt;
    }
    // The roll stays 0 when only two angles are given: "30,20" is yaw 30, pitch 20, roll 0.
    std::array<double, 3> angles{0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::optional<double> angle = ParseDecimalText(parts[i]);
        if (!angle) {
            return std::nullopt;
        }
        angles[i] = *angle;
    }
    return std::optional<render::ViewAngles>{render::ViewAngles{angles[0], angles[1], angles[2]}};
}

std::string ViewText(const std::optional<render::ViewAngles>& view) {
    if (!view) {
        return "none";
    }
    return DecimalText(view->yaw) + "," + DecimalText(view->pitch) + "," + DecimalText(view->roll);
}

std::optional<render::Tone> ParseToneText(std::string_view text) {
    if (SameIgnoringCase(text, "log")) {
        return render::Tone::Log;
    }
    if (SameIgnoringCase(text, "linear")) {
        return render::Tone::Linear;
    }
    if (SameIgnoringCase(text, "eq")) {
        return render::Tone::Equalised;
    }
    return std::nullopt;
}

std::string_view ToneText(render::Tone tone) {
    switch (tone) {
        case render::Tone::Log:
            return "log";
        case render::Tone::Linear:
            return "linear";
        case render::Tone::Equalised:
            return "eq";
    }
    return "log";
}

std::optional<std::int32_t> ParseWholeText(std::string_view text, std::int32_t low,
                                           std::int32_t high) {
    // from_chars would take a minus sign for a signed type, so the first character has to be a
    // digit, and even "-0" is refused.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both bounds are allowed values. A number too large for 32 bits arrives here as an error, not
    // as a wrapped value.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> ParseByteCountText(std::string_view text) {
    constexpr std::string_view kSuffixes = "KMGT";
    int shift = 0;
    if (!text.empty()) {
        // Clearing this bit turns an ASCII small letter into its capital, so "k" matches "K"; a
        // digit becomes a control character and matches nothing.
        const std::size_t suffix = kSuffixes.find(static_cast<char>(text.back() & ~0x20));
        if (suffix != std::string_view::npos) {
            // The place in the list gives the power of 1024: "G" is at index 2, so the shift is
            // 30.
            shift = 10 * static_cast<int>(suffix + 1);
            text.remove_suffix(1);
        }
    }
    // Also refuses a suffix alone, such as "K", which is empty by now.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The limit is shifted down before the value is shifted up, so no bits are lost. With "T" the
    // largest number is 16777215, and 16777216 would need a 65th bit.
    if (error != std::errc{} || end != text.data() + text.size() ||
        value > (std::numeric_limits<std::uint64_t>::max() >> shift)) {
        return std::nullopt;
    }
    return value << shift;
}

std::string ByteCountText(std::uint64_t bytes) {
    constexpr std::array<std::string_view, 4> kUnits{"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The first division always happens, which is why unit 0 is KiB: 1536 gives "1.5 KiB". 1048576
    // is still 1024 after it, so it is divided once more and gives "1.0 MiB". TiB is the last
    // unit, and larger values just get more digits.
    for (value /= 1024; value >= 1024 && unit + 1 < kUnits.size(); value /= 1024) {
        ++unit;
    }
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 1);
    return std::string(buffer.data(), error == std::errc{} ? end : buffer.data()) + " " +
           std::string(kUnits[unit]);
}

std::pair<std::string, std::string> DistinctByteCounts(std::uint64_t first, std::uint64_t second) {
    std::string firstText = ByteCountText(first);
    std::string secondText = ByteCountText(second);
    // Rounding can make two different counts look equal: 1048576 and 1048577 are both "1.0 MiB",
    // so both are written out in full. Counts below 1024 are exact already and never get here.
    if (first != second && firstText == secondText) {
        firstText = std::to_string(first) + " bytes";
        secondText = std::to_string(second) + " bytes";
    }
    return {firstText, secondText};
}

}  // namespace run
