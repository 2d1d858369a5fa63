/*
 * Turns a gradient's name or a written list of stops into a vector of stops, and blends between
 * those stops to give the colour at a level. Parsing tries the built-in names first, then limits
 * the list's size, then reads it piece by piece, throwing a GradientError that names the stop at
 * fault. Every way of building a gradient leaves at least two stops in rising or equal positions,
 * the first at 0 and the last at 1. The lookup rests on that order and does not check it again.
 */
#include "render/look/gradient.h"
#include "rtl/quoted.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "render/look/colour_maps.h"
#include "render/look/colour_text.h"

namespace render {

namespace {

// Only for listing and messages: BuiltInStops compares against its own literals, so a new gradient
// needs an entry in both places.
constexpr std::array<std::string_view, 5> kNames{"viridis", "magma", "inferno", "fire", "grey"};

// Black through dark red, red, orange and yellow to white, in even steps: the colours of
// something heated, so the densest parts glow white.
constexpr std::array<colour_maps::MapEntry, 6> kFire{{
    {0.0, 0.0, 0.0},
    {0.5, 0.0, 0.0},
    {0.9, 0.15, 0.0},
    {1.0, 0.5, 0.0},
    {1.0, 0.85, 0.2},
    {1.0, 1.0, 1.0},
}};

constexpr std::array<colour_maps::MapEntry, 2> kGrey{{{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}}};

std::string KnownNames() {
    std::string list;
    for (const std::string_view name : kNames) {
        if (!list.empty()) {
            list += ", ";
        }
        list += name;
    }
    return list;
}

// Strips spaces and tabs only, and returns a view into the caller's text, so the result lives no
// longer than that text.
std::string_view Trimmed(std::string_view text) noexcept {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Changes A to Z alone, by arithmetic, so the locale has no say in which names match.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

template <std::size_t N>
std::vector<GradientStop> EvenStops(const std::array<colour_maps::MapEntry, N>& table) {
    // A single entry would make the divisor N - 1 zero.
    static_assert(N >= 2);
    std::vector<GradientStop> stops;
    stops.reserve(N);
    for (std::size_t i = 0; i < N; ++i) {
        // i / (N - 1) makes the last position exactly 1.
        stops.push_back({static_cast<double>(i) / static_cast<double>(N - 1), table[i][0],
                         table[i][1], table[i][2]});
    }
    return stops;
}

// No value means only that the text is not a name; Parse then goes on to try it as a list.
std::optional<std::vector<GradientStop>> BuiltInStops(std::string_view name) {
    const std::string lowered = Lowered(name);
    if (lowered == "viridis") {
        return EvenStops(colour_maps::kViridis);
    }
    if (lowered == "magma") {
        return EvenStops(colour_maps::kMagma);
    }
    if (lowered == "inferno") {
        return EvenStops(colour_maps::kInferno);
    }
    if (lowered == "fire") {
        return EvenStops(kFire);
    }
    if (lowered == "grey" || lowered == "gray") {
        return EvenStops(kGrey);
    }
    return std::nullopt;
}

// "#RRGGBB" as red, green, blue from 0 to 1.
std::optional<std::array<double, 3>> ColourOf(std::string_view text) noexcept {
    const std::optional<gfx::Colour> colour = ParseColourText(text);
    if (!colour) {
        return std::nullopt;
    }
    return std::array<double, 3>{gfx::RedOf(*colour) / 255.0, gfx::GreenOf(*colour) / 255.0,
                                 gfx::BlueOf(*colour) / 255.0};
}

// from_chars reads '.' as the decimal point in every locale, which is the point of using it.
std::optional<double> NumberOf(std::string_view text) noexcept {
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "0.5x" is no number although its start is one.
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string StopLabel(std::size_t number) {
    return "stop " + std::to_string(number);
}

// Expects a piece already trimmed; `number` counts from 1 and serves the messages only. The
// missing halves are reported before the malformed ones, so the user is told the first thing to
// mend.
GradientStop StopOf(std::string_view piece, std::size_t number) {
    const std::string label = StopLabel(number);
    if (piece.empty()) {
        throw GradientError(label + " is empty; write #RRGGBB:POSITION between the commas");
    }
    std::string_view colourText;
    std::string_view positionText;
    // Without a colon the piece is one half of a stop: a leading '#' makes it a colour lacking its
    // position, anything else a position lacking its colour. The checks below then name the half
    // that is absent.
    if (const auto colon = piece.find(':'); colon != std::string_view::npos) {
        colourText = Trimmed(piece.substr(0, colon));
        positionText = Trimmed(piece.substr(colon + 1));
    } else if (piece.front() == '#') {
        colourText = piece;
    } else {
        positionText = piece;
    }
    const std::string quoted = rtl::QuotedValue(piece);
    if (colourText.empty()) {
        std::string message = label + " (" + quoted + ") has no colour; write #RRGGBB:POSITION";
        // A decimal comma splits a stop in two: "#FF8000:0,5" arrives as "#FF8000:0" and then "5",
        // a bare number with no colour, which is what earns the hint.
        if (piece.find(':') == std::string_view::npos && NumberOf(piece)) {
            message += " (a position takes '.' as the decimal point, not ',')";
        }
        throw GradientError(message);
    }
    if (positionText.empty()) {
        throw GradientError(label + " (" + quoted + ") has no position; write #RRGGBB:POSITION");
    }
    const auto colour = ColourOf(colourText);
    if (!colour) {
        throw GradientError(label + ": " + rtl::QuotedValue(colourText) +
                            " is not a colour; write # and six hex digits, #RRGGBB");
    }
    const auto position = NumberOf(positionText);
    if (!position) {
        throw GradientError(label + ": " + rtl::QuotedValue(positionText) +
                            " is not a position; write a number from 0 to 1 with '.' as the "
                            "decimal point");
    }
    // Put as a negated range so that a NaN, which from_chars reads from "nan", is refused as well;
    // it would pass a test for below 0 or above 1.
    if (!(*position >= 0.0 && *position <= 1.0)) {
        throw GradientError(label + ": the position " + std::string(positionText) +
                            " is outside 0 to 1");
    }
    return {*position, (*colour)[0], (*colour)[1], (*colour)[2]};
}

// The position as written, for messages: the user's own text reads better than a double.
std::string_view PositionTextOf(std::string_view piece) noexcept {
    // Called after StopOf has accepted the piece, so a colon is there to be found.
    return Trimmed(piece.substr(piece.find(':') + 1));
}

// The texts kept beside the stops are views into `text`, held so that later messages can quote a
// position as it was typed.
std::vector<GradientStop> ParseStops(std::string_view text) {
    std::vector<GradientStop> stops;
    std::vector<std::string_view> positionTexts;
    std::size_t from = 0;
    while (true) {
        const auto comma = text.find(',', from);
        const std::string_view piece =
            Trimmed(text.substr(from, comma == std::string_view::npos ? comma : comma - from));
        // An empty piece is not skipped: "#000000:0," fails here with stop 2 reported as empty.
        const GradientStop stop = StopOf(piece, stops.size() + 1);
        // Equal positions pass, which is how a hard edge is written. A falling one would break the
        // binary search in Gradient::At.
        if (!stops.empty() && stop.position < stops.back().position) {
            throw GradientError(StopLabel(stops.size() + 1) + ": the positions must not go down (" +
                                std::string(PositionTextOf(piece)) + " after " +
                                std::string(positionTexts.back()) + ")");
        }
        stops.push_back(stop);
        positionTexts.push_back(PositionTextOf(piece));
        if (comma == std::string_view::npos) {
            break;
        }
        from = comma + 1;
    }
    if (stops.size() < 2) {
        throw GradientError("a list of stops needs at least two, the first at 0 and the last at 1");
    }
    // Exact comparison is right here, as "0", "0.0" and "0e5" all read as exactly 0; the same
    // holds for 1 at the other end.
    if (stops.front().position != 0.0) {
        throw GradientError("the first stop must be at 0, not at " +
                            std::string(positionTexts.front()));
    }
    if (stops.back().position != 1.0) {
        throw GradientError("the last stop must be at 1, not at " +
                            std::string(positionTexts.back()));
    }
    return stops;
}

}  // namespace

Gradient::Gradient() : stops_(EvenStops(kGrey)) {}

// Dividing by 255.0 takes a full channel to exactly 1, and the two positions meet the same rules
// ParseStops enforces.
Gradient Gradient::Between(gfx::Colour from, gfx::Colour to) {
    return Gradient(
        {{0.0, gfx::RedOf(from) / 255.0, gfx::GreenOf(from) / 255.0, gfx::BlueOf(from) / 255.0},
         {1.0, gfx::RedOf(to) / 255.0, gfx::GreenOf(to) / 255.0, gfx::BlueOf(to) / 255.0}});
}

Gradient Gradient::Parse(std::string_view text) {
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty()) {
        throw GradientError("empty; give a gradient name (" + KnownNames() +
                            ") or a list of #RRGGBB:POSITION stops");
    }
    if (auto stops = BuiltInStops(trimmed)) {
        return Gradient(std::move(*stops));
    }
    // A list must contain one of these characters, so a text with none is taken for a misspelt
    // name and answered with the known ones.
    if (trimmed.find_first_of("#:,") == std::string_view::npos) {
        throw GradientError(rtl::QuotedValue(trimmed) + " is neither a known gradient (" +
                            KnownNames() + ") nor a list of #RRGGBB:POSITION stops");
    }
    // Counted before any stop is read: millions of them would take seconds.
    const auto stops = static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    // The number is commas plus one, so 255 commas make 256 stops and still pass; empty pieces
    // count too.
    if (stops > kMostGradientStops) {
        throw GradientError("more than " + std::to_string(kMostGradientStops) + " stops (" +
                            std::to_string(stops) + " in the list)");
    }
    // Few stops can still be very long texts, for instance through blanks or endless digits, so
    // the bytes have a limit of their own.
    if (text.size() > kMostGradientBytes) {
        throw GradientError("a list of stops of " + std::to_string(text.size()) +
                            " bytes, more than " + std::to_string(kMostGradientBytes));
    }
    return Gradient(ParseStops(trimmed));
}

std::array<double, 3> Gradient::At(double t) const noexcept {
    // Written so that a NaN lands on 0.
    t = t > 0.0 ? std::min(t, 1.0) : 0.0;
    // Finds the first stop strictly above t. With stops at 0, 0.5, 0.5 and 1, t = 0.5 finds the
    // last one, so the blend starts from the second stop at 0.5 and the first is passed over.
    const auto after = std::upper_bound(
        stops_.begin(), stops_.end(), t,
        [](double value, const GradientStop& stop) { return value < stop.position; });
    // At t = 1 no stop lies above, and the last colour is returned as it stands. The test against
    // the beginning keeps `after - 1` below within the vector.
    if (after == stops_.end() || after == stops_.begin()) {
        const GradientStop& stop = after == stops_.end() ? stops_.back() : stops_.front();
        return {stop.red, stop.green, stop.blue};
    }
    const GradientStop& a = *(after - 1);
    const GradientStop& b = *after;
    // b lies strictly above t and a at or below it, so the width is never 0; std::lerp keeps
    // the blend between the two stops' values.
    const double f = (t - a.position) / (b.position - a.position);
    // With black at 0 and #FF8000 at 0.5, t = 0.25 gives f = 0.5: red 0.5, green about 0.251, blue
    // 0.
    return {std::lerp(a.red, b.red, f), std::lerp(a.green, b.green, f),
            std::lerp(a.blue, b.blue, f)};
}

std::span<const std::string_view> GradientNames() noexcept {
    // The span refers to a constant array with static storage, so callers may keep it.
    return kNames;
}

}  // namespace render
