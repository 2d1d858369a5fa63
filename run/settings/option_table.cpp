/*
 * Builds the one table of command line options and finds entries in it. An entry joins help and
 * manual texts to functions that write a value into RenderSettings or RunOptions; those for
 * picture settings also write it back as canonical text. Most of these functions are templates
 * made from a member pointer and a codec, a small struct whose Read checks a text and whose
 * optional From takes a typed value. A refused value becomes a SettingError that names the option.
 * MakeTable runs once, on the first call of OptionTable, and lookups then share that table.
 */
#include "run/settings/option_table.h"
#include "rtl/quoted.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "render/engine/framing.h"
#include "render/engine/render.h"
#include "render/look/gradient.h"
#include "run/settings/field_text.h"
#include "run/settings/look_text.h"
#include "run/settings/section_text.h"

namespace run {

namespace {

// The top of a 32-bit signed number, used where a count has a lower bound but no narrower upper
// one.
constexpr std::int32_t kMostWhole = std::numeric_limits<std::int32_t>::max();
// The two frame rate limits are also spelled out in the complaint of ApplyFps and in the help and
// manual texts of --fps, so a change here has to be made there too.
constexpr double kFewestFramesPerSecond = 0.001;
constexpr double kMostFramesPerSecond = 1000;

// `expected` is read straight after "is not", so it has to be a noun phrase with its article, such
// as "a colour (#RRGGBB)". Being [[noreturn]], a call of it ends a branch: the code after a failed
// check can rely on the value being good.
[[noreturn]] void Reject(std::string_view option, const std::string& value,
                         std::string_view expected) {
    throw SettingError(std::string(option) + ": " + rtl::QuotedValue(value) + " is not " +
                       std::string(expected));
}

// Unwraps one level of optional only. For a view, T is itself an optional: the text "none" parses
// to a filled outer optional holding an empty inner one, which passes here, while an unreadable
// text gives an empty outer one and is refused.
template <typename T>
T Require(const std::optional<T>& parsed, std::string_view option, const std::string& value,
          std::string_view expected) {
    if (!parsed) {
        Reject(option, value, expected);
    }
    // Reject has thrown if `parsed` was empty, so this dereference always has a value. The result
    // is a copy, which lets callers pass the temporary that a parser returns.
    return *parsed;
}

// Shared by Positive, for texts, and PositiveCodec::From, for numbers, so that both routes refuse
// a value in the same words.
constexpr std::string_view kAboveZero = "a number above 0 (with '.' as the decimal point)";

// Two checks with one complaint: a text that is no decimal number fails in Require, while "0" or
// "-2" parses and fails the comparison after it.
double Positive(std::string_view option, const std::string& value) {
    const double number = Require(ParseDecimalText(value), option, value, kAboveZero);
    if (number <= 0) {
        Reject(option, value, kAboveZero);
    }
    return number;
}

// A number as the command line would be given it: whole numbers in digits, others as the
// shortest text that reads back.
std::string NumberText(const OptionNumber& number) {
    // A whole number is written by std::to_string and does not pass through a double, which could
    // not hold every 64-bit integer exactly: above 2^53 neighbouring values would merge.
    if (const auto* whole = std::get_if<std::int64_t>(&number)) {
        return std::to_string(*whole);
    }
    return DecimalText(std::get<double>(number));
}

// Writes the numbers with `between` separating them: 30 and 20 give "30,20" with ',' or "30x20"
// with 'x'. An empty list gives an empty text.
std::string JoinedText(const std::vector<OptionNumber>& numbers, char between) {
    std::string text;
    for (const OptionNumber& number : numbers) {
        // The separator goes in front of a number once there is text before it, so there is none
        // at either end.
        text += (text.empty() ? "" : std::string(1, between)) + NumberText(number);
    }
    return text;
}

// The text of a value that a codec takes only as a text, so that it is refused in the words
// the command line's text would be.
std::string ValueText(const OptionValue& value) {
    // A text goes through unchanged, so the codec judges exactly what was given.
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*whole);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return DecimalText(*number);
    }
    if (const auto* colour = std::get_if<gfx::Colour>(&value)) {
        return ColourText(*colour);
    }
    // The last kind left is a list. std::get throws std::bad_variant_access for anything else, so
    // a new kind of OptionValue needs its own branch above. The comma matches the texts that take
    // several numbers: a list of 8 and 0.5 becomes "8,0.5", which GlowCodec reads as radius and
    // amount.
    return JoinedText(std::get<std::vector<OptionNumber>>(value), ',');
}

// Whole and floating numbers both count, so 2 and 2.0 mean the same to PositiveCodec. A text,
// colour or list gives nullopt, which tells the caller to try another way and is not an error.
std::optional<double> NumberOf(const OptionValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*whole);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    return std::nullopt;
}

// A value for a codec: a text read by Read; a value of the codec's kind taken by its From,
// which refuses it as Read would refuse its text; anything else read as its text.
template <typename Codec>
auto TakeWith(std::string_view option, const OptionValue& value) {
    // Texts are handled first, so no From is called with a text and none has to parse one.
    if (const auto* text = std::get_if<std::string>(&value)) {
        return Codec::Read(option, *text);
    }
    // From is optional in a codec. One without it, such as PlaneCodec or GlowCodec, drops this
    // branch at compile time and has its value read as text. Where there is one, its optional has
    // to wrap exactly the type that Read returns, since the `auto` return type is deduced from
    // every return here.
    if constexpr (requires { Codec::From(option, value); }) {
        // An empty result means "not my kind of value" and falls through to the text route. A
        // value of the right kind but out of range does not come back empty: From throws for it.
        if (auto taken = Codec::From(option, value)) {
            return *std::move(taken);
        }
    }
    // Whatever the codec has no typed reading for gets one more chance as text, so its complaint
    // is the one Read gives.
    return Codec::Read(option, ValueText(value));
}

// Each setting is one field of RenderSettings and a codec: how its text is read and checked
// (Read, which names the option in its complaint) and written back canonically (Text), and
// the kind of value the shells and the other front ends take it as. An entry joins the two.

// The seven field texts and the spin box's text are stored as given: they are converted only
// when the render reads them, as the main window does.
struct TextAsGiven {
    // This kind serves --thickness alone. The other field texts go through FieldSetting, which is
    // told its kind by each entry.
    static constexpr ValueKind kKind = ValueKind::SpinText;
    // Nothing is checked at this point: a text that is no number is stored too and raises no
    // complaint here.
    static std::string Read(std::string_view, const std::string& value) { return value; }
    // A number in the field is its text; a double in a decimal field the text the field reads
    // back to it, with the settings' separator.
    static std::string Field(std::string_view option, const OptionValue& value, char separator) {
        // Only a double depends on the decimal separator. Whole numbers and texts take the
        // ValueText route, so 28 is stored as "28" and a text keeps the separator it was written
        // with.
        const auto* number = std::get_if<double>(&value);
        if (number == nullptr) {
            return ValueText(value);
        }
        // An empty result from FieldDecimalText is reported as a number that is not finite. The
        // message shows the number with "." through DecimalText, whatever separator the field
        // uses.
        if (std::optional<std::string> text = FieldDecimalText(*number, separator)) {
            return *std::move(text);
        }
        throw SettingError(std::string(option) + ": " + DecimalText(*number) +
                           " is not a finite number");
    }
    static std::string Text(const std::string& value) { return value; }
};

struct PlaneCodec {
    // A Choice is a word from a fixed list. The list offered for it is kPlanes, kept apart from
    // the parser, so a new plane needs a change in both as well as in the complaint below.
    static constexpr ValueKind kKind = ValueKind::Choice;
    static render::Plane Read(std::string_view option, const std::string& value) {
        // The view codec has its own option, so "none" has no special handling here: whether a
        // text names a plane is left wholly to ParsePlaneText.
        return Require(ParsePlaneText(value), option, value, "a plane (x-y, z-y or x-z)");
    }
    static std::string Text(render::Plane plane) { return std::string(PlaneText(plane)); }
};

struct TypeCodec {
    static constexpr ValueKind kKind = ValueKind::Choice;
    static render::DrawType Read(std::string_view option, const std::string& value) {
        // The names in this complaint, in kTypes and in the help text of --type are three separate
        // lists that have to be kept in step.
        return Require(ParseTypeText(value), option, value,
                       "a drawing type (dots, line, density, map or section)");
    }
    static std::string Text(render::DrawType type) { return std::string(TypeText(type)); }
};

struct ColourCodec {
    static constexpr ValueKind kKind = ValueKind::Colour;
    static gfx::Colour Read(std::string_view option, const std::string& value) {
        return Require(ParseColourText(value), option, value, "a colour (#RRGGBB)");
    }
    // Takes a colour value as it is, without a trip through "#RRGGBB". For a number or a list it
    // returns nullopt, so TakeWith hands the text of that value to Read, which decides on it.
    static std::optional<gfx::Colour> From(std::string_view, const OptionValue& value) {
        const auto* colour = std::get_if<gfx::Colour>(&value);
        return colour != nullptr ? std::optional(*colour) : std::nullopt;
    }
    static std::string Text(gfx::Colour colour) { return ColourText(colour); }
};

// --bg: a colour, or none for a picture without a background, kept beside the colour.
void SetBackground(RenderSettings& s, std::string_view option, const std::string& value) {
    // The word "none" is compared exactly, small letters only. It sets the flag and leaves the
    // stored colour alone; any other text clears the flag and has to be a colour.
    s.noBackground = value == "none";
    if (!s.noBackground) {
        s.background = ColourCodec::Read(option, value);
    }
}
void SetBackgroundValue(RenderSettings& s, std::string_view option, const OptionValue& value) {
    if (const auto* colour = std::get_if<gfx::Colour>(&value)) {
        s.background = *colour;
        // The flag has to be cleared with the colour. Otherwise a colour given after "none" would
        // be stored but BackgroundText would still say "none".
        s.noBackground = false;
        return;
    }
    // A value that is not a colour becomes text, which is how "none" from another front end
    // reaches the branch that sets the flag.
    SetBackground(s, option, ValueText(value));
}
std::string BackgroundText(const RenderSettings& s) {
    // The flag wins over the colour, so the colour kept beside it does not show in the recorded
    // text while there is no background.
    return s.noBackground ? "none" : ColourText(s.background);
}

struct SizeCodec {
    static constexpr ValueKind kKind = ValueKind::Size;
    // Built at run time because the limit comes from kMaxImageSide, so the complaint follows that
    // constant. The temporary string lives until the end of the full expression, long enough for
    // the string_view that Require and Reject take.
    static std::string Expected() {
        return "an image size (WxH, each side 1 to " + std::to_string(kMaxImageSide) + ")";
    }
    static ImageSize Read(std::string_view option, const std::string& value) {
        return Require(ParseSizeText(value), option, value, Expected());
    }
    // Two whole numbers, width and height.
    static std::optional<ImageSize> From(std::string_view option, const OptionValue& value) {
        // For anything but a list, nullopt sends the value to Read as text. A list is settled
        // here, accepted or refused, and does not get that second chance.
        const auto* sides = std::get_if<std::vector<OptionNumber>>(&value);
        if (sides == nullptr) {
            return std::nullopt;
        }
        // Checks and converts one side. It refuses the value as a whole, so the message shows both
        // sides: a list of 800 and 0 is reported as "800x0".
        const auto side = [&](std::size_t i) -> std::int32_t {
            // The length is tested before the index is used, so a list of one number is not read
            // past its end. A wrong length and a number that is not whole both give a null pointer
            // and so share one refusal.
            const auto* whole =
                sides->size() == 2 ? std::get_if<std::int64_t>(&(*sides)[i]) : nullptr;
            if (whole == nullptr || *whole < 1 || *whole > kMaxImageSide) {
                Reject(option, JoinedText(*sides, 'x'), Expected());
            }
            // The range check above comes before this cast on purpose: it is done on the 64-bit
            // number, so a huge side is refused and cannot wrap into a small one.
            return static_cast<std::int32_t>(*whole);
        };
        return ImageSize{side(0), side(1)};
    }
    static std::string Text(ImageSize size) { return SizeText(size); }
};

struct ViewCodec {
    static constexpr ValueKind kKind = ValueKind::View;
    // Shared by Read and From, so a bad list of angles is refused in the same words as a bad text.
    static constexpr std::string_view kExpected =
        "a view (YAW,PITCH or YAW,PITCH,ROLL in degrees, '.' as the decimal point, or none)";
    static std::optional<render::ViewAngles> Read(std::string_view option,
                                                  const std::string& value) {
        // The result is optional because "none" is a valid answer, meaning that the plane is used.
        // Require removes only the outer layer, the one that says whether the text could be read.
        return Require(ParseViewText(value), option, value, kExpected);
    }
    // Two or three angles in degrees: yaw, pitch and roll.
    static std::optional<std::optional<render::ViewAngles>> From(std::string_view option,
                                                                 const OptionValue& value) {
        // Two layers of optional again: an empty outer one returned here means the value is no
        // list, and not that there is no view.
        const auto* angles = std::get_if<std::vector<OptionNumber>>(&value);
        if (angles == nullptr) {
            return std::nullopt;
        }
        // The zeros are the default of a missing roll: a list of 30 and 20 gives yaw 30, pitch 20
        // and roll 0.
        std::array<double, 3> degrees{0, 0, 0};
        // Starts as the check of the length and then carries the check of the angles. With five
        // numbers it is false at once, the loop does not run, and the array of three is not
        // overrun.
        bool finite = angles->size() == 2 || angles->size() == 3;
        for (std::size_t i = 0; finite && i < angles->size(); ++i) {
            // The list may mix whole and floating numbers, so each is visited and converted to a
            // double by itself.
            degrees[i] =
                std::visit([](auto angle) { return static_cast<double>(angle); }, (*angles)[i]);
            // A NaN or an infinity ends the loop through its condition and leads to the refusal
            // below. The text route needs no such test, as ParseDecimalText gives finite numbers.
            finite = std::isfinite(degrees[i]);
        }
        if (!finite) {
            Reject(option, JoinedText(*angles, ','), kExpected);
        }
        // The inner optional is spelled out so that the return statement fills both layers: there
        // is a result, and it is a view.
        return std::optional<render::ViewAngles>{
            render::ViewAngles{degrees[0], degrees[1], degrees[2]}};
    }
    static std::string Text(const std::optional<render::ViewAngles>& view) {
        return ViewText(view);
    }
};

struct ToneCodec {
    static constexpr ValueKind kKind = ValueKind::Choice;
    static render::Tone Read(std::string_view option, const std::string& value) {
        // The complaint names the same three words as kTones, which is what the entry offers as
        // choices.
        return Require(ParseToneText(value), option, value, "a tone curve (log, linear or eq)");
    }
    static std::string Text(render::Tone tone) { return std::string(ToneText(tone)); }
};

// AXIS=VALUE[,WAY] of a section, or none for z = b - 1, upward.
struct SectionCodec {
    static constexpr ValueKind kKind = ValueKind::Text;
    static std::optional<render::SectionPlane> Read(std::string_view option,
                                                    const std::string& value) {
        // "none" is caught before the parser. It stores an empty optional, the setting for the
        // plane z = b - 1, which moves with the parameter b and so cannot be written as a fixed
        // AXIS=VALUE.
        if (value == "none") {
            return std::nullopt;
        }
        return Require(ParseSectionText(value), option, value,
                       "a plane AXIS=VALUE[,WAY] (AXIS x, y or z; VALUE a number with '.' as the "
                       "decimal point; WAY up, down or both) or none");
    }
    static std::string Text(const std::optional<render::SectionPlane>& plane) {
        // Writes the empty optional as "none", which Read turns back into an empty optional, so
        // the recorded text survives the round trip.
        return plane ? SectionText(*plane) : std::string("none");
    }
};

// A number above 0, "." as the decimal point.
struct PositiveCodec {
    static constexpr ValueKind kKind = ValueKind::Decimal;
    static double Read(std::string_view option, const std::string& value) {
        return Positive(option, value);
    }
    static std::optional<double> From(std::string_view option, const OptionValue& value) {
        const std::optional<double> number = NumberOf(value);
        // Written as the negation of what is allowed, so that NaN, for which comparisons are
        // false, is refused together with infinities, zero and negative numbers. A value that is
        // no number leaves `number` empty, skips the check and is returned as nullopt for TakeWith
        // to read as text.
        if (number && !(std::isfinite(*number) && *number > 0)) {
            Reject(option, ValueText(value), kAboveZero);
        }
        return number;
    }
    static std::string Text(double value) { return DecimalText(value); }
};

// RADIUS[,AMOUNT] of a bloom, or none.
struct GlowCodec {
    static constexpr ValueKind kKind = ValueKind::Text;
    static render::Glow Read(std::string_view option, const std::string& value) {
        // Gives a default-made Glow for "none".
        if (value == "none") {
            return {};
        }
        // Splits at the first comma only, so "8,0.5" is radius 8 and amount 0.5, while "8,0.5,2"
        // leaves "0.5,2" as the amount, which is not one decimal number and is refused.
        const std::size_t comma = value.find(',');
        // Without a comma, find gives npos and substr(0, npos) is the whole text, so "8" is read
        // as a radius alone.
        const std::optional<double> radius = ParseDecimalText(value.substr(0, comma));
        // A missing amount means 1, not an error. An amount that is there but cannot be read
        // leaves the optional empty and is refused below.
        const std::optional<double> amount = comma == std::string::npos
                                                 ? std::optional(1.0)
                                                 : ParseDecimalText(value.substr(comma + 1));
        // The two optionals are tested first, so the dereferences that follow happen only when
        // both hold a number. The radius has to be above 0, while an amount of 0 is allowed. The
        // limits come from render, but the message writes them as 1000 and 10 by hand.
        if (!radius || !amount || !(*radius > 0 && *radius <= render::kMostGlowRadius) ||
            !(*amount >= 0 && *amount <= render::kMostGlowAmount)) {
            Reject(option, value,
                   "a glow (RADIUS[,AMOUNT], RADIUS above 0 and at most 1000 pixels, AMOUNT 0 to "
                   "10, '.' as the decimal point; or none)");
        }
        return {*radius, *amount};
    }
    static std::string Text(const render::Glow& glow) {
        if (!glow.On()) {
            return "none";
        }
        // An amount of 1 is left out, as Read supplies it. "8,1" is therefore recorded as "8", and
        // both spellings of the same glow give one canonical text.
        return DecimalText(glow.radius) + (glow.amount == 1 ? "" : "," + DecimalText(glow.amount));
    }
};

// A built-in gradient's name or stops, kept as written; empty for the background to --fg.
struct GradientCodec {
    static constexpr ValueKind kKind = ValueKind::Gradient;
    static std::string Read(std::string_view option, const std::string& value) {
        // The empty text means the run from background to foreground and is stored without being
        // parsed.
        if (!value.empty()) {
            try {
                // Parsed only to find errors: the result is dropped and the text is what is kept,
                // so a picture records the gradient as it was written.
                render::Gradient::Parse(value);
            } catch (const render::GradientError& error) {
                // Turns the gradient's own error into a SettingError with the option's name in
                // front, the form that the other refusals here have.
                throw SettingError(std::string(option) + ": " + error.what());
            }
        }
        return value;
    }
    static std::string Text(const std::string& value) { return value; }
};

// A whole number from `low` to `high`; nullopt for a value that is no whole number.
std::optional<std::int32_t> WholeIn(std::string_view option, const OptionValue& value,
                                    std::int32_t low, std::int32_t high,
                                    std::string_view expected) {
    const auto* whole = std::get_if<std::int64_t>(&value);
    // The range is tested while the number still has 64 bits. Cast first, 4294967297 would wrap to
    // 1 and pass as a valid count.
    if (whole != nullptr && (*whole < low || *whole > high)) {
        Reject(option, std::to_string(*whole), expected);
    }
    // Empty for a text, a double or a list, which TakeWith then reads as text.
    return whole != nullptr ? std::optional(static_cast<std::int32_t>(*whole)) : std::nullopt;
}

// A whole number from Low to High, said to be `Expected` when it is not.
template <std::int32_t Low, std::int32_t High, const std::string_view& Expected>
struct WholeCodec {
    // The wording is a template parameter by reference because a std::string_view cannot be relied
    // on as a template argument by value. The constant passed for it therefore needs static
    // storage, which a namespace-scope constexpr has.
    static constexpr ValueKind kKind = ValueKind::Whole;
    static std::int32_t Read(std::string_view option, const std::string& value) {
        // ParseWholeText gets the same bounds as WholeIn below, so a text and a number are
        // accepted over the same range.
        return Require(ParseWholeText(value, Low, High), option, value, Expected);
    }
    static std::optional<std::int32_t> From(std::string_view option, const OptionValue& value) {
        return WholeIn(option, value, Low, High, Expected);
    }
    static std::string Text(std::int32_t value) { return std::to_string(value); }
};

constexpr std::string_view kSupersampleExpected = "a whole number from 1 to 8";
// The sentence above has the 8 written into it, while the codec takes its limit from render. This
// stops the build if the two part ways; the help text of --aa names the 8 as well and is not
// covered by it.
static_assert(render::kMaxSupersample == 8);
using SupersampleCodec = WholeCodec<1, render::kMaxSupersample, kSupersampleExpected>;

// Shared by --trajectories and --every. The upper end, kMostWhole, is not mentioned in the words,
// though a larger number is refused with them.
constexpr std::string_view kOneOrMore = "a whole number of 1 or more";
using OneOrMoreCodec = WholeCodec<1, kMostWhole, kOneOrMore>;

struct DepthCodec {
    static constexpr ValueKind kKind = ValueKind::Choice;
    static constexpr std::string_view kExpected = "a depth in bits per channel (8 or 16)";
    static std::int32_t Read(std::string_view option, const std::string& value) {
        const std::optional<std::int32_t> depth = ParseWholeText(value, 8, 16);
        // The parser takes any whole number from 8 to 16, so the two allowed depths are picked out
        // afterwards. "12" parses, is replaced by nullopt here and is refused like a text that is
        // no number.
        return Require(depth && (*depth == 8 || *depth == 16) ? depth : std::nullopt, option, value,
                       kExpected);
    }
    static std::optional<std::int32_t> From(std::string_view option, const OptionValue& value) {
        // WholeIn refuses what lies outside 8 to 16, such as 7 or 32; the test after it refuses
        // what lies between, such as 12. An empty result is passed on for the text route.
        const std::optional<std::int32_t> depth = WholeIn(option, value, 8, 16, kExpected);
        if (depth && *depth != 8 && *depth != 16) {
            Reject(option, std::to_string(*depth), kExpected);
        }
        return depth;
    }
    static std::string Text(std::int32_t depth) { return std::to_string(depth); }
};

template <auto Field, typename Codec>
void SetWith(RenderSettings& s, std::string_view option, const std::string& value) {
    // Read throws before the assignment takes place, so a refused text leaves the field with its
    // earlier value.
    s.*Field = Codec::Read(option, value);
}
template <auto Field, typename Codec>
void SetValueWith(RenderSettings& s, std::string_view option, const OptionValue& value) {
    // The typed counterpart of SetWith, for front ends that hold a value and not a text. Both
    // store into the same member, so the later call wins.
    s.*Field = TakeWith<Codec>(option, value);
}
template <auto Field, typename Codec>
std::string TextWith(const RenderSettings& s) {
    // The reverse of SetWith: what it returns has to be accepted by the same codec's Read, as
    // recorded settings are read back from these texts.
    return Codec::Text(s.*Field);
}

template <std::string render::FieldTexts::*Text>
void SetField(RenderSettings& s, std::string_view, const std::string& value) {
    // The field texts sit in a struct inside RenderSettings, which one member pointer of
    // RenderSettings cannot reach. Hence this second family of functions, which takes a pointer
    // into FieldTexts.
    s.fields.*Text = value;
}
template <std::string render::FieldTexts::*Text>
void SetFieldValue(RenderSettings& s, std::string_view option, const OptionValue& value) {
    // The separator is taken from the settings at the moment of the call. It has to be set before
    // a double is given, since changing it later does not rewrite texts already stored.
    s.fields.*Text = TextAsGiven::Field(option, value, s.decimalSeparator);
}
template <std::string render::FieldTexts::*Text>
std::string FieldText(const RenderSettings& s) {
    // Returns the stored text as it is, so a field recorded with a comma as its separator keeps
    // the comma.
    return s.fields.*Text;
}

// What the run is asked for besides the picture, likewise a field of RunOptions and a codec
// where the value is simply stored.

struct FileName {
    // A file name is stored without a look at the disk or at its extension. The extensions that an
    // entry lists are attached separately by WithFiles.
    static constexpr ValueKind kKind = ValueKind::File;
    static std::string Read(std::string_view, const std::string& value) { return value; }
};

// The limits here are written twice, in the sentence and in the codec's arguments below; nothing
// ties them together.
constexpr std::string_view kThreadsExpected = "a number of threads (1 to 4096)";
using ThreadsCodec = WholeCodec<1, 4096, kThreadsExpected>;

// Has the same range as OneOrMoreCodec and differs only in its wording, which says what is being
// counted.
constexpr std::string_view kFramesExpected = "a number of frames (1 or more)";
using FramesCodec = WholeCodec<1, kMostWhole, kFramesExpected>;

struct ByteCountCodec {
    static constexpr ValueKind kKind = ValueKind::Bytes;
    static constexpr std::string_view kExpected = "a number of bytes (such as 4G, 512M or 65536)";
    static std::uint64_t Read(std::string_view option, const std::string& value) {
        return Require(ParseByteCountText(value), option, value, kExpected);
    }
    static std::optional<std::uint64_t> From(std::string_view option, const OptionValue& value) {
        const auto* bytes = std::get_if<std::int64_t>(&value);
        // Refused before the conversion to an unsigned number, where -1 would become
        // 18446744073709551615 and pass for an enormous memory limit. Zero is let through at this
        // point.
        if (bytes != nullptr && *bytes < 0) {
            Reject(option, std::to_string(*bytes), kExpected);
        }
        // A typed number is a plain count of bytes. Suffixes such as "4G" exist only in texts,
        // which Read handles. There is no Text function, as options of the run are not recorded.
        return bytes != nullptr ? std::optional(static_cast<std::uint64_t>(*bytes)) : std::nullopt;
    }
};

template <auto Field, typename Codec>
void ApplyWith(RunOptions& o, std::string_view spelled, const std::string& value) {
    // `spelled` is passed to the codec as the name for its complaint, so the caller's spelling of
    // the option is the one that appears in the message.
    o.*Field = Codec::Read(spelled, value);
}
template <auto Field, typename Codec>
void ApplyValueWith(RunOptions& o, std::string_view spelled, const OptionValue& value) {
    // Uses the same TakeWith as the picture's settings, so a typed value is judged alike in both
    // structs.
    o.*Field = TakeWith<Codec>(spelled, value);
}

template <auto Field>
void ApplyFlag(RunOptions& o, std::string_view, const std::string&) {
    // A flag takes no value, so the text is ignored. It can be switched on but not off again, and
    // giving it twice changes nothing.
    o.*Field = true;
}

void ApplyFit(RunOptions& o, std::string_view, const std::string& value) {
    // An empty text stands for --fit without a margin, which its entry allows through
    // WithOptionalValue. It has to be caught before the parser, for which an empty text is no
    // number.
    if (value.empty()) {
        o.fitMargin = render::kDefaultFramingMargin;
        return;
    }
    const std::optional<double> margin = ParseDecimalText(value);
    // The margin is taken from both sides, so 0.5 would leave no room for the picture: 0.45 still
    // leaves a tenth of the smaller side. Zero is allowed and lets the drawing reach the edge.
    if (!margin || *margin < 0 || *margin >= 0.5) {
        Reject("--fit", value,
               "a margin from 0 to below 0.5 (a fraction of the smaller side, with '.' as the "
               "decimal point)");
    }
    o.fitMargin = *margin;
}

void ApplyFrames(RunOptions& o, std::string_view spelled, const std::string& value) {
    // `frames` lies inside the `animation` member, where a single member pointer of RunOptions
    // does not reach. That is why this is a function of its own and not an ApplyWith.
    o.animation.frames = FramesCodec::Read(spelled, value);
}

void ApplySweep(RunOptions& o, std::string_view, const std::string& value) {
    // Added at the end, so sweeps keep the order in which they were given. Two sweeps of one
    // setting are both kept here; the manual's rule that the later one counts relies on that
    // order.
    o.animation.sweepTexts.push_back(ParseSweepText(value));
}

void ApplyFrameRange(RunOptions& o, std::string_view, const std::string& value) {
    // Called for its check alone: the parsed range is dropped. The number of frames is not
    // consulted, since --frames may come later on the command line, so an end past the last frame
    // is not noticed here.
    Require(ParseFrameRangeText(value), "--frame-range", value,
            "a range of frames FIRST:LAST (from 1)");
    // The text is kept as given and has to be parsed again by whoever needs the two numbers.
    o.animation.rangeText = value;
}

void ApplyFps(RunOptions& o, std::string_view, const std::string& value) {
    const std::optional<double> fps = ParseDecimalText(value);
    // Two refusals in turn, so that each message fits its case: "0" is told that the rate has to
    // be above 0, while "0.0005", which is above 0, is told the range from 0.001 to 1000. Both
    // limits themselves are accepted.
    if (!fps || *fps <= 0) {
        Reject("--fps", value,
               "a number of frames per second above 0 (with '.' as the decimal point)");
    }
    // Beyond these a frame rate is no rate ffmpeg can store, and it would fail with its own
    // message after the frames were made.
    if (*fps < kFewestFramesPerSecond || *fps > kMostFramesPerSecond) {
        Reject("--fps", value, "a number of frames per second from 0.001 to 1000");
    }
    o.animation.framesPerSecond = *fps;
}

// I/N, or from the other front ends two whole numbers.
struct PartCodec {
    static constexpr ValueKind kKind = ValueKind::Part;
    static constexpr std::string_view kExpected = "a part I/N (whole numbers, 1 <= I <= N)";
    static std::optional<PicturePart> Read(std::string_view option, const std::string& value) {
        return Require(ParsePartText(value), option, value, kExpected);
    }
    static std::optional<std::optional<PicturePart>> From(std::string_view option,
                                                          const OptionValue& value) {
        // Only a list of numbers is taken here; the text form "2/8" goes to Read directly.
        const auto* numbers = std::get_if<std::vector<OptionNumber>>(&value);
        if (numbers == nullptr) {
            return std::nullopt;
        }
        // Writes the list as text and lets Read judge it, so 2 and 8 become "2/8" and the rule 1
        // <= I <= N is checked in one place. A list of the wrong length gives a text with too few
        // or too many parts and is left to the same parser.
        return std::optional<PicturePart>(Read(option, JoinedText(*numbers, '/')));
    }
};

void ApplyJoin(RunOptions& o, std::string_view, const std::string& value) {
    // One call adds one file, so the calls build up the list in the order given. Names are not
    // compared here, so one given twice is listed twice.
    o.joinParts.push_back(value);
}

void ApplyHelp(RunOptions& o, std::string_view, const std::string&) {
    // Help and version share one field, so if both are given the one applied last decides.
    o.action = Action::Help;
}
void ApplyVersion(RunOptions& o, std::string_view, const std::string&) {
    o.action = Action::Version;
}

// The words offered as choices for the options below. They are suggestions beside the codecs and
// play no part in parsing, so a word added here is accepted only if its parser knows it too.
// WithChoices takes a view of them, so they need to live as long as the table; as namespace-scope
// constants they do.
constexpr std::array<std::string_view, 3> kPlanes{"x-y", "z-y", "x-z"};
constexpr std::array<std::string_view, 5> kTypes{"dots", "line", "density", "map", "section"};
constexpr std::array<std::string_view, 3> kTones{"log", "linear", "eq"};
constexpr std::array<std::string_view, 2> kDepths{"8", "16"};
// The three angles that --sweep can move, in the order in which ViewCodec takes them. They are
// parts of one setting, --view, and have no entries of their own.
constexpr std::array<std::string_view, 3> kAngles{"yaw", "pitch", "roll"};

using G = OptionGroup;
using K = ValueKind;
// A setting --sweep moves.
constexpr bool kSwept = true;

// What every entry has: its name, its value's name and kind, its group and help line.
OptionEntry Entry(std::string_view name, std::string_view valueName, ValueKind kind, G group,
                  std::string_view help) {
    // Members not named here keep the defaults of OptionEntry; the functions below fill in more of
    // them for entries that need it.
    OptionEntry entry;
    entry.name = name;
    entry.valueName = valueName;
    entry.kind = kind;
    entry.group = group;
    entry.help = help;
    return entry;
}

// A setting of the picture, recorded in it.
OptionEntry Recorded(OptionEntry entry, SettingSetter set, SettingReader text, bool sweep) {
    // Sets both directions, text into settings and settings into text. An entry made here leaves
    // `apply` alone, as the entries made by Run leave `set` alone, so the two kinds of option can
    // be told apart.
    entry.set = set;
    entry.text = text;
    entry.recorded = true;
    // Every recorded setting starts out showing its default. WithoutDefault therefore has to be
    // wrapped around the finished entry; applied before this, it would be undone.
    entry.showDefault = true;
    entry.sweep = sweep;
    return entry;
}

// One kept in `Field` and read and written by `Codec`.
template <auto Field, typename Codec>
OptionEntry Setting(std::string_view name, std::string_view valueName, G group,
                    std::string_view help, bool sweep = false) {
    // The three functions are stamped out from the same Field and Codec, so an entry cannot read
    // one member and write another. The kind comes from the codec as well.
    OptionEntry entry = Recorded(Entry(name, valueName, Codec::kKind, group, help),
                                 SetWith<Field, Codec>, TextWith<Field, Codec>, sweep);
    // The second way in, for typed values. It is set apart because Recorded also serves --bg,
    // whose functions are written by hand.
    entry.setValue = SetValueWith<Field, Codec>;
    return entry;
}

// One of the main window's fields, its text kept as given.
template <std::string render::FieldTexts::*Text>
OptionEntry FieldSetting(std::string_view name, std::string_view valueName, ValueKind kind,
                         std::string_view help, bool sweep) {
    // The kind is a parameter here because the fields share one way of storing but differ in what
    // they hold: FieldWhole for the count and the offsets, FieldDecimal for the others.
    OptionEntry entry = Recorded(Entry(name, valueName, kind, G::Settings, help), SetField<Text>,
                                 FieldText<Text>, sweep);
    entry.setValue = SetFieldValue<Text>;
    return entry;
}

// An option of the run, not recorded.
OptionEntry Run(std::string_view name, char shortName, std::string_view valueName, ValueKind kind,
                G group, std::string_view help, RunSetter apply) {
    // The form for options with a function of their own. It leaves `applyValue` at its default, so
    // entries such as --fps or --sweep are given their value as text. `apply` may be null, as it
    // is for --from, so a caller has to test for that before calling it.
    OptionEntry entry = Entry(name, valueName, kind, group, help);
    entry.shortName = shortName;
    entry.apply = apply;
    return entry;
}

// One kept in `Field` of RunOptions and read by `Codec`.
template <auto Field, typename Codec>
OptionEntry Run(std::string_view name, char shortName, std::string_view valueName, G group,
                std::string_view help) {
    // Without template arguments this calls the plain Run above, told apart by its extra kind and
    // function. The typed route is then added, which is what this form has over the other.
    OptionEntry entry =
        Run(name, shortName, valueName, Codec::kKind, group, help, ApplyWith<Field, Codec>);
    entry.applyValue = ApplyValueWith<Field, Codec>;
    return entry;
}

// A flag of the run that sets `Field`.
template <auto Field>
OptionEntry Flag(std::string_view name, G group, std::string_view help) {
    // No value name and the kind None mark an option that takes nothing; the 0 means that it has
    // no short letter.
    return Run(name, 0, "", ValueKind::None, group, help, ApplyFlag<Field>);
}

// This and the small functions after it take an entry, change one member and return it, so that
// they can be nested around an entry inside the braces of MakeTable.
OptionEntry WithChoices(OptionEntry entry, std::span<const std::string_view> choices) {
    entry.choices = choices;
    return entry;
}

// `extensions` is one text with the names separated by blanks and without dots, such as "png svg".
OptionEntry WithFiles(OptionEntry entry, std::string_view extensions) {
    entry.extensions = extensions;
    return entry;
}

// For --join, whose further parts follow as plain arguments after the first.
OptionEntry WithValues(OptionEntry entry) {
    entry.moreValues = true;
    return entry;
}

// For --part and --join, which are taken only when written in full and not when shortened.
OptionEntry SpelledWhole(OptionEntry entry) {
    entry.spelledWhole = true;
    return entry;
}

// For --fit. The setter of such an option has to cope with an empty text, as ApplyFit does.
OptionEntry WithOptionalValue(OptionEntry entry) {
    entry.optionalValue = true;
    return entry;
}

// The option's paragraph of the manual page, in roff; "@DEFAULT@" stands for the setting's
// default text.
OptionEntry Described(OptionEntry entry, std::string_view manual) {
    // Kept apart from the help line: that one is short plain text with its line breaks already in
    // place, while this one is markup for the manual page.
    entry.manual = manual;
    return entry;
}

OptionEntry RecordedWhenSet(OptionEntry entry) {
    entry.recordedWhenSet = true;
    return entry;
}

// For settings whose default is no plain value: the section plane follows the parameter b and the
// gradient follows two colours. Their help lines state the default in words.
OptionEntry WithoutDefault(OptionEntry entry) {
    entry.showDefault = false;
    return entry;
}

// Builds the whole table. Entries of one group stand together, and a name may occur only once,
// since FindOption returns the first match.
std::vector<OptionEntry> MakeTable() {
    using F = render::FieldTexts;
    using R = RenderSettings;
    using O = RunOptions;
    // Made ahead of the list because it needs `sweepNames`, for which there is no wrapping
    // function. --view can be swept, but by the names of its angles and not by its own.
    OptionEntry view =
        Setting<&R::view, ViewCodec>("view", "Y,P[,R]", G::Look,
                                     "turn the attractor by yaw, pitch and roll in degrees\n"
                                     "instead of --plane; none for the plane",
                                     kSwept);
    view.sweepNames = kAngles;
    // A background is two members, the colour and the flag for none, so the one-member Setting
    // template does not fit. The entry is put together by hand from functions that handle both.
    OptionEntry background = Recorded(Entry("bg", "#RRGGBB", K::Colour, G::Settings,
                                            "background colour, or none for\na transparent PNG"),
                                      SetBackground, BackgroundText, false);
    // Has to be set by hand as well, since Recorded sets only the text functions. Without it a
    // colour value could not be given directly.
    background.setValue = SetBackgroundValue;
    // The raw strings leave the backslashes and quotes of roff as they are. Only @DEFAULT@ follows
    // a setting's default; other numbers in these texts, such as the frame rate limits or the
    // largest image side, are written out and have to be changed together with the checks above.
    // The same goes for the names in the help and manual of --sweep, which repeat the entries
    // marked kSwept and the three angles.
    return {
        Described(FieldSetting<&F::a>("a", "VALUE", K::FieldDecimal, "parameter a", kSwept),
                  R"roff(Parameter a (default @DEFAULT@).)roff"),
        Described(FieldSetting<&F::b>("b", "VALUE", K::FieldDecimal, "parameter b", kSwept),
                  R"roff(Parameter b (default @DEFAULT@).)roff"),
        Described(FieldSetting<&F::c>("c", "VALUE", K::FieldDecimal, "parameter c", kSwept),
                  R"roff(Parameter c (default @DEFAULT@, that is 8/3 to 15 digits).)roff"),
        Described(FieldSetting<&F::Count>("count", "N", K::FieldWhole, "number of steps", kSwept),
                  R"roff(Number of steps (default @DEFAULT@).)roff"),
        Described(FieldSetting<&F::Scaling>("scale", "VALUE", K::FieldDecimal,
                                            "scaling, ten pixels per unit at 1", kSwept),
                  R"roff(Scaling: ten pixels per unit at 1 (default @DEFAULT@).
A negative value mirrors the picture.)roff"),
        Described(FieldSetting<&F::OffsetLeft>("offset-left", "N", K::FieldWhole,
                                               "pixels added to every horizontal position", kSwept),
                  R"roff(Pixels added to every horizontal position (default @DEFAULT@).)roff"),
        Described(FieldSetting<&F::OffsetTop>("offset-top", "N", K::FieldWhole,
                                              "pixels added to every vertical position", kSwept),
                  R"roff(Pixels added to every vertical position (default @DEFAULT@).)roff"),
        Described(WithChoices(Setting<&R::plane, PlaneCodec>("plane", "PLANE", G::Settings,
                                                             "x-y, z-y or x-z"),
                              kPlanes),
                  R"roff(The projection plane:
.BR x\-y " (default), " z\-y " or " x\-z .)roff"),
        Described(WithChoices(Setting<&R::type, TypeCodec>("type", "TYPE", G::Settings,
                                                           "dots, line, density, map or section"),
                              kTypes),
                  R"roff(.B dots
(default) plots each step as one pixel;
.B line
joins the steps with a line;
.B density
counts the steps that land on each pixel and colours the counts (see
.BR "DENSITY PICTURES" );
.B map
counts the return map of the maxima of z, a point (z_k, z_k+1) across and up for each two
successive maxima of a trajectory;
.B section
counts the crossings of the plane of
.B \-\-section
in its other two coordinates.
Maps and sections are coloured as density pictures are; see
.BR "MAPS AND SECTIONS" .)roff"),
        Described(RecordedWhenSet(WithoutDefault(Setting<&R::section, SectionCodec>(
                      "section", "AXIS=VALUE[,WAY]", G::Settings,
                      "the plane of --type section and --crossings: AXIS x,\n"
                      "y or z, WAY up, down or both (default z=b-1,up)"))),
                  R"roff(The plane of a section picture and of
.BR \-\-crossings :
.I AXIS
.BR x ", " y " or " z ,
.I VALUE
a number (\(dq.\(dq as the decimal point), and the way a crossing counts:
.B up
(the default) from below VALUE to VALUE or above,
.B down
the other way, or
.BR both .
Without it, or with
.BR none ,
the plane is z = b \- 1, upward.
Given with a type other than
.B section
and without
.BR \-\-crossings ,
it is an error (exit status 2).)roff"),
        Described(Setting<&R::thickness, TextAsGiven>("thickness", "N", G::Settings,
                                                      "line width in pixels"),
                  R"roff(Line width in pixels (default @DEFAULT@).)roff"),
        Described(
            Setting<&R::foreground, ColourCodec>("fg", "#RRGGBB", G::Settings, "foreground colour"),
            R"roff(Foreground colour (default @DEFAULT@, white).)roff"),
        Described(background,
                  R"roff(Background colour (default @DEFAULT@, black), or
.B none
for a PNG without a background (RGBA, of the picture's
.BR \-\-depth ):
dots and a line are opaque where drawn and transparent elsewhere; a density picture takes
its colour from the gradient (by default from black to
.BR \-\-fg )
and its alpha from the level, after the glow.
Any other output (BMP, SVG, a video) is refused.)roff"),
        Described(Setting<&R::size, SizeCodec>("size", "WxH", G::Settings, "image size in pixels"),
                  R"roff(Picture size in pixels (default @DEFAULT@), each side from 1 to 1000000.
The centre of the picture follows its size.
Only one picture is held in memory, however many steps are drawn.)roff"),
        Described(WithOptionalValue(Run("fit", 0, "MARGIN", K::Decimal, G::Settings,
                                        "choose --scale and the offsets to frame the drawn\n"
                                        "attractor with MARGIN free all round, a fraction of\n"
                                        "the smaller side (default 0.05)",
                                        ApplyFit)),
                  R"roff(Chooses
.B \-\-scale
and the offsets so that the drawn attractor fills the picture with MARGIN free on every
side, a fraction of the smaller side from 0 to below 0.5 (default 0.05).
The extent is taken from the render's own first min(Count, 1000000) drawn steps of every
trajectory, in its plane or view; the scale is the largest of three significant digits that
keeps the margin, the offsets whole numbers.
With
.BR \-\-frames ,
one frame holds every frame of the whole animation, whatever
.B \-\-frame\-range
says, so that the parts of a split run match.
The picture records the chosen scale and offsets, not the fit, so
.B \-\-from
draws it again without fitting.
Giving
.BR \-\-scale ,
.B \-\-offset\-left
or
.B \-\-offset\-top
with it, or sweeping one of them, is an error; those a picture read by
.B \-\-from
recorded are replaced.
A step that fails within the steps looked at ends the run (exit status 1).)roff"),
        Described(WithFiles(Run("from", 0, "PICTURE", K::File, G::Settings,
                                "the settings recorded in a PNG or SVG written by\n"
                                "quivvel-render; the options after it override them",
                                nullptr),
                            "png svg"),
                  R"roff(Takes every setting recorded in a PNG or SVG file that
.B quivvel-render
wrote; the options after it override them.
PICTURE must be a regular file of at most 64 MiB; a pipe, a device or a folder is refused
(exit status 2).)roff"),
        Described(
            view,
            R"roff(Turns the attractor about the point (0, 0, 25) by the angles in degrees and places the
turned x and y as the x\-y plane places its point; used instead of
.BR \-\-plane ,
and giving both is an error.
Yaw turns about the y axis (the picture's vertical), pitch about the x axis (the picture's
horizontal), roll about the z axis (the line of sight), in that order, each by the
right\-hand rule.
.B 0,0,0
gives exactly the x\-y plane;
.B none
(the default) uses the plane.
Works for every type.)roff"),
        Described(
            WithChoices(Setting<&R::tone, ToneCodec>("tone", "CURVE", G::Look,
                                                     "log, linear or eq (equalised): how counts "
                                                     "become\nbrightness"),
                        kTones),
            R"roff(.B log
(default),
.B linear
or
.BR eq :
how a count becomes a level.
With n the pixel's count and max the largest,
.B log
gives L = ln(1 + n) / ln(1 + max),
.B linear
L = n / max, and
.B eq
(histogram equalisation) L = the share of the pixels with a count from 1 to n among all
pixels with a count of 1 or more; then level = min(1, exposure \(mu L)^(1/gamma).)roff"),
        Described(
            Setting<&R::gamma, PositiveCodec>("gamma", "G", G::Look,
                                              "above 1 lifts the faint parts", kSwept),
            R"roff(Above 0 (default @DEFAULT@); above 1 lifts the faint parts, below 1 deepens them.)roff"),
        Described(
            Setting<&R::exposure, PositiveCodec>("exposure", "E", G::Look,
                                                 "brightness factor, clipped at full", kSwept),
            R"roff(Above 0 (default @DEFAULT@): multiplies every level; levels past full stay full.)roff"),
        Described(
            RecordedWhenSet(
                Setting<&R::glow, GlowCodec>("glow", "R[,A]", G::Look,
                                             "a bloom: the picture blurred over R pixels (at most\n"
                                             "1000) and added A times (0 to 10, or 1)")),
            R"roff(A bloom over a density picture (default @DEFAULT@): the coloured picture in linear light,
blurred over
.I R
pixels (above 0, at most 1000; a Gaussian of standard deviation
.IR R /3,
as three box blurs each way), is added
.I A
times (0 to 10, default 1) and clipped.
The blur is worked in whole numbers, so the picture is the same on any number of threads.
It only colours: the counts are the same with or without it.)roff"),
        Described(WithChoices(WithoutDefault(Setting<&R::gradient, GradientCodec>(
                                  "gradient", "G", G::Look,
                                  "viridis, magma, inferno, fire, grey, or stops such as\n"
                                  "'#000000:0,#FF8000:0.5,#FFFFFF:1' (default --bg to --fg)")),
                              render::GradientNames()),
                  R"roff(The colours of the levels: one of
.BR viridis ", " magma ", " inferno ", " fire ", " grey ,
or stops such as
.BR \(aq#000000:0,#FF8000:0.5,#FFFFFF:1\(aq ,
positions from 0 to 1 in order, at most 256 stops in at most 128 KiB.
By default the gradient runs from
.B \-\-bg
to
.BR \-\-fg .)roff"),
        Described(
            Setting<&R::supersample, SupersampleCodec>("aa", "S", G::Look,
                                                       "count at S times the resolution, 1 to 8"),
            R"roff(Places the steps at S times the resolution (1 to 8, default @DEFAULT@) with the same framing and
counts them in S\(muS boxes: a smoother picture.)roff"),
        Described(WithChoices(Setting<&R::depth, DepthCodec>("depth", "BITS", G::Look,
                                                             "8, or 16 for a 16-bit PNG"),
                              kDepths),
                  R"roff(.B 8
(default) or
.BR 16 :
a 16\-bit\-per\-channel PNG of a density picture.)roff"),
        Described(
            Setting<&R::trajectories, OneOrMoreCodec>(
                "trajectories", "K", G::Look,
                "share Count among K trajectories, each from its own\n"
                "start, for a density picture"),
            R"roff(Shares the count of a density picture among K trajectories (default @DEFAULT@), trajectory k
(from 1) starting at (0.1 + 0.001 \(mu (k \- 1), 0, 0) with its own 101 undrawn steps.
The counts are the same on any number of threads.
A failing trajectory is reported as
.RI \(dqtrajectory " k" ": step " N ": ...\(dq"
with k the lowest\-numbered that failed.)roff"),
        Described(
            WithFiles(Run<&O::countsFile, FileName>("counts", 0, "FILE.npy", G::Look,
                                                    "also write the counts as a NumPy array"),
                      "npy"),
            R"roff(Also writes the counts as a NumPy array: unsigned 32\-bit, shape (height, width).)roff"),
        Described(
            Run<&O::maxMemory, ByteCountCodec>(
                "max-memory", 0, "BYTES", G::Look,
                "refuse counters above this (such as 512M; default 4G)"),
            R"roff(Refuses, before any work, a run whose buffers need more (default 4G; K, M, G and T
suffixes): the image (4 bytes a pixel, or 6 for 16 bits), a density picture's counters
(each thread of a picture of several trajectories has its own), the counts kept for
.BR \-\-counts ,
the state of each trajectory, the PNG compression's bands, and for an animation each frame
rendered at once and each one waiting for a video.
Code, stacks and fixed buffers are not counted: the peak resident memory stays within the
limit and 64 MiB.)roff"),
        Described(Run("frames", 0, "N", K::Whole, G::Animation,
                      "render N frames: -o NAME.png or NAME.bmp writes\n"
                      "NAME-00001.png ... (more digits past 99999 frames) and\n"
                      "--counts likewise; -o NAME.mp4, NAME.webm or NAME.gif\n"
                      "writes one video through ffmpeg (MP4: even width and\n"
                      "height)",
                      ApplyFrames),
                  R"roff(Renders N frames (1 or more) instead of one picture.)roff"),
        Described(Run("sweep", 0, "NAME=A:B", K::Text, G::Animation,
                      "move a setting from A at the first frame to B at the\n"
                      "last: a, b, c, count, scale, offset-left, offset-top\n"
                      "(read as the fields; whole numbers rounded, halves away\n"
                      "from zero), yaw, pitch, roll (a view; the other angles\n"
                      "0 unless --view), gamma, exposure; each frame's PNG\n"
                      "records its own values",
                      ApplySweep),
                  R"roff(Moves a setting linearly from A at frame 1 to B at frame N (A when N is 1).
NAME is one of
.BR a ", " b ", " c ", " count ", " scale ", " offset\-left ", " offset\-top ,
.BR yaw ", " pitch ", " roll ", " gamma " and " exposure .
May be given for several settings; a later sweep of a setting replaces an earlier one.)roff"),
        Described(
            Run("frame-range", 0, "A:B", K::Text, G::Animation,
                "only frames A to B, to split an animation over machines", ApplyFrameRange),
            R"roff(Renders only frames A to B, both included (1 \(<= A \(<= B \(<= N), numbered as in the whole
animation.)roff"),
        Described(
            Run("fps", 0, "F", K::Decimal, G::Animation,
                "frames per second of a video (default 30)", ApplyFps),
            R"roff(Frames per second of a video, from 0.001 to 1000 (default 30; \(dq.\(dq as the decimal
point).)roff"),
        Described(Run<&O::jobs, ThreadsCodec>("jobs", 'j', "N", G::Animation,
                                              "threads: the frames rendered at once, or the\n"
                                              "trajectories of a density picture counted at once\n"
                                              "(default one per core)"),
                  R"roff(Threads to use (default: one per core).
An animation renders this many frames at once, each on one thread.)roff"),
        Described(
            SpelledWhole(WithFiles(
                Run<&O::part, PartCodec>("part", 0, "I/N", G::Parts,
                                         "count only part I of N of a density picture's\n"
                                         "trajectories and write its counts to -o NAME.npz"),
                "npz")),
            R"roff(Counts only part I of N (1 \(<= I \(<= N \(<= K) of a density picture of K trajectories and
writes the counts with the picture's settings to
.IR NAME.npz ,
a NumPy archive of
.B counts
(unsigned 32\-bit, shape (height, width)),
.B settings
(the texts a PNG records, as (key, value) rows),
.B program
(the version that counted) and
.B part
(I, N, K, the steps run and drawn, and a failure's kind, step and trajectory).
Part I takes trajectories floor((I \- 1) K / N) + 1 to floor(I K / N), each with the start
and steps it has in the whole picture, so that
.B \-\-join
adds the parts up to the whole picture's counts exactly.
Animations
.RB ( \-\-frames ;
use
.B \-\-frame\-range
to split them), dots and lines,
.B \-\-counts
and
.B \-\-points
are refused (exit status 2).
Unlike the older options,
.B \-\-part
and
.B \-\-join
are taken only when written in full.)roff"),
        Described(
            SpelledWhole(WithFiles(WithValues(Run("join", 0, "PART.npz...", K::File, G::Parts,
                                                  "add the counts of every part of a picture and\n"
                                                  "write the picture (-o), as one run would",
                                                  ApplyJoin)),
                                   "npz")),
            R"roff(Adds the counts of the parts that
.B \-\-part
wrote, every part of one picture once, and writes the picture to
.B \-o
(and
.BR \-\-counts )
byte for byte as a single run of the same settings would, with its recorded settings.
The plain arguments after PART.npz are further parts.
Only options that colour the counts may be given with it
.RB ( \-\-tone ", " \-\-gamma ", " \-\-exposure ", " \-\-gradient ", " \-\-fg ", " \-\-bg ,
.BR \-\-glow ", " \-\-depth ),
besides the outputs,
.BR \-\-keep\-partial ", " \-\-max\-memory " and " \-j ;
they replace the recorded ones, and the picture records them.
Parts of other pictures or versions, a part missing or given twice, and a file that is not a
whole part are refused (exit status 2), naming the file.
A part whose trajectory failed fails the join as the failure fails a single run.)roff"),
        Described(WithFiles(Run<&O::output, FileName>(
                                "output", 'o', "FILE", G::Output,
                                "NAME.bmp, NAME.png, or - for standard output; NAME.svg\n"
                                "for dots or a line as vectors; NAME.obj or NAME.ply for\n"
                                "the trajectory as a 3D polyline; NAME.mp4, NAME.webm or\n"
                                "NAME.gif for a video of --frames"),
                            "bmp png svg obj ply mp4 webm gif"),
                  R"roff(Where to write the picture, chosen by the name's extension:
.I NAME.bmp
for a Windows bitmap as the program saves it,
.I NAME.png
for a PNG that records every setting in text chunks,
.B \-
for a BMP on standard output,
.I NAME.svg
for dots or a line as vectors with the settings in its metadata, or
.IR NAME.obj " or " NAME.ply
for the trajectory as a 3D polyline in the attractor's coordinates.
A failed write leaves an earlier file of that name as it was (see
.BR "OUTPUT FILES" ).)roff"),
        Described(WithFiles(Run<&O::pointsFile, FileName>(
                                "points", 0, "FILE", G::Output,
                                "also write each step's point (x, y, z) to FILE.csv or\n"
                                "FILE.npy"),
                            "csv npy"),
                  R"roff(Also writes the point each step stores, one row per step, to
.I FILE.csv
(a header line, \(dq.\(dq decimals, the shortest text that reads back to each double) or
.I FILE.npy
(float64, shape (n, 3)), as the steps are computed.)roff"),
        Described(
            WithFiles(
                Run<&O::maximaFile, FileName>("maxima", 0, "FILE", G::Output,
                                              "also write each maximum of z (step, x, y, z) to\n"
                                              "FILE.csv or FILE.npy"),
                "csv npy"),
            R"roff(Also writes each maximum of z among the drawn steps of every trajectory: stored step
n where z(n\-1) < z(n) \(>= z(n+1), one row each with n and the point, to
.I FILE.csv
(shortest texts that read back to each double) or
.I FILE.npy
(float64, shape (n, 4)); with several trajectories a first column gives the trajectory.
Works with every type.)roff"),
        Described(WithFiles(Run<&O::crossingsFile, FileName>(
                                "crossings", 0, "FILE", G::Output,
                                "also write each crossing of --section (step, x, y,\n"
                                "z) to FILE.csv or FILE.npy"),
                            "csv npy"),
                  R"roff(Also writes each crossing of the plane of
.B \-\-section
among the drawn steps of every trajectory, as
.B \-\-maxima
writes the maxima: the step is the later of the two stored points it lies between.
Works with every type.)roff"),
        Described(Flag<&O::pointsWithPixels>("points-pixels", G::Output,
                                             "add each step's pixel (px, py) to the points"),
                  R"roff(Adds each step's pixel (px, py) to the points.)roff"),
        Described(Flag<&O::pointsFromTransientEnd>(
                      "points-from-transient-end", G::Output,
                      "only the drawn steps in the points, OBJ and PLY files"),
                  R"roff(Only the drawn steps in the points, OBJ and PLY files.)roff"),
        Described(Run<&O::every, OneOrMoreCodec>("every", 0, "N", G::Output,
                                                 "keep every Nth point of an OBJ or PLY file"),
                  R"roff(Keeps every Nth point of an OBJ or PLY file, and the last.)roff"),
        Described(
            Flag<&O::keepPartial>("keep-partial", G::Output,
                                  "when a step fails, write the image drawn up to it"),
            R"roff(When a step fails, write the picture drawn up to that step instead of nothing.)roff"),
        Described(Run("help", 'h', "", K::None, G::Output, "show this help and exit", ApplyHelp),
                  R"roff(Show a short help and exit.)roff"),
        Described(
            Run("version", 0, "", K::None, G::Output, "show the version and exit", ApplyVersion),
            R"roff(Show the version and exit.)roff"),
    };
}

}  // namespace

std::span<const OptionEntry> OptionTable() {
    // Made on the first call, and the language has other threads wait until it is complete. It is
    // const and is not rebuilt, so the span and the entry pointers handed out stay valid for the
    // rest of the run.
    static const std::vector<OptionEntry> table = MakeTable();
    return table;
}

// Expects the bare long name without dashes and compares it in full. "jobs" is found, while
// "--jobs", the beginning "job" and the short letter "j" are not; abbreviations and short letters
// are up to the caller. "a" is found because that is the entry's whole name.
const OptionEntry* FindOption(std::string_view name) {
    const std::span<const OptionEntry> table = OptionTable();
    const auto found = std::find_if(table.begin(), table.end(), [name](const OptionEntry& entry) {
        return entry.name == name;
    });
    // The pointer leads into the shared table, so the caller does not own it. A name that is not
    // there gives nullptr, which has to be tested before use.
    return found == table.end() ? nullptr : &*found;
}

std::string LongSpelling(const OptionEntry& entry) {
    // A name of one letter, such as a, b or c, has no long form and gives an empty text; "tone"
    // gives "--tone".
    return entry.name.size() == 1 ? std::string() : "--" + std::string(entry.name);
}

std::string ShortSpelling(const OptionEntry& entry) {
    // The name itself is the short form when it is one letter, whatever `shortName` holds: "a"
    // gives "-a". Otherwise the letter decides, so "jobs" with 'j' gives "-j" and an entry with 0
    // gives an empty text.
    if (entry.name.size() == 1) {
        return "-" + std::string(entry.name);
    }
    return entry.shortName != 0 ? std::string{'-', entry.shortName} : std::string();
}

std::string MainSpelling(const OptionEntry& entry) {
    const std::string spelling = LongSpelling(entry);
    // Prefers the long form and falls back to the short one for names of one letter: "--jobs" and
    // not "-j", but "-a" for a. One of the two exists for any entry with a name, so the result is
    // not empty.
    return spelling.empty() ? ShortSpelling(entry) : spelling;
}

}  // namespace run
