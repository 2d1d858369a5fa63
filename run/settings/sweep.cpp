/*
 * Carries a sweep from its command-line text to the settings of one frame. ParseSweepText splits
 * the text and checks the name, ConvertSweep later turns both ends into numbers once the decimal
 * separator is settled, and FrameSettings interpolates between them and writes the result into a
 * copy of the base settings. The option's ValueKind steers both ends of this path: it picks the
 * conversion in ConvertValue and the way of writing back in FrameSettings, so a change to how one
 * kind is handled usually has to be made in both.
 */
#include "run/settings/sweep.h"
#include "rtl/quoted.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "render/pictures/shortest_double.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/settings/field_text.h"
#include "run/settings/look_text.h"
#include "run/settings/option_table.h"

namespace run {

namespace {

// One name --sweep accepts and the option behind it; several names can share an entry. The pointer
// is kept for the life of the program, so the table's entries must stay where they are.
struct SweepableSetting {
    std::string_view name;
    const OptionEntry* entry;
};

// The table's sweepable settings by the names --sweep takes, in the table's order.
std::span<const SweepableSetting> Sweepable() {
    static const std::vector<SweepableSetting> sweepable = [] {
        std::vector<SweepableSetting> found;
        for (const OptionEntry& entry : OptionTable()) {
            if (!entry.sweep) {
                continue;
            }
            // An entry without sweepNames is swept under its own name; one that has them is listed
            // once for each and not under its own name.
            if (entry.sweepNames.empty()) {
                found.push_back({entry.name, &entry});
            }
            for (const std::string_view name : entry.sweepNames) {
                found.push_back({name, &entry});
            }
        }
        return found;
    }();
    return sweepable;
}

const SweepableSetting* FindSweepable(std::string_view name) {
    const std::span<const SweepableSetting> sweepable = Sweepable();
    const auto found = std::find_if(sweepable.begin(), sweepable.end(),
                                    [name](const SweepableSetting& s) { return s.name == name; });
    // The pointer leads into the static vector, so it outlives this call.
    return found == sweepable.end() ? nullptr : &*found;
}

std::string NameList() {
    std::string list;
    for (const SweepableSetting& setting : Sweepable()) {
        list += (list.empty() ? "" : ", ") + std::string(setting.name);
    }
    return list;
}

// The decimal field's own conversion: the extended value, then its store into a double.
double ReadFieldDecimal(const std::string& text, char decimalSeparator) {
    return rtl::StoreDouble(rtl::StrToFloat(text, decimalSeparator));
}

// Replaces each '.', which suits the text of a single number: with ',' as separator "1.5" becomes
// "1,5".
std::string WithSeparator(std::string text, char decimalSeparator) {
    std::replace(text.begin(), text.end(), '.', decimalSeparator);
    return text;
}

// Just one member is filled, `whole` for FieldWhole and `decimal` for the other kinds; the one not
// used stays 0.
struct ConvertedValue {
    double decimal = 0;
    std::int32_t whole = 0;
};

ConvertedValue ConvertValue(const SweepableSetting& setting, const std::string& text,
                            char decimalSeparator) {
    const std::string option = "--sweep " + std::string(setting.name) + ": ";
    ConvertedValue value;
    switch (setting.entry->kind) {
        case ValueKind::FieldDecimal:
            try {
                value.decimal = ReadFieldDecimal(text, decimalSeparator);
            } catch (const rtl::EConvertError& error) {
                // The conversion errors are turned into SettingError, so the caller meets one type
                // whichever conversion failed. The overflow's message gets the quoted text put
                // before it; the conversion's own message is passed on as it is.
                throw SettingError(option + error.Message());
            } catch (const rtl::EOverflow& overflow) {
                throw SettingError(option + rtl::QuotedValue(text) + ": " + overflow.Message());
            }
            break;
        case ValueKind::FieldWhole:
            try {
                value.whole = rtl::StrToInt(text);
            } catch (const rtl::EConvertError& error) {
                throw SettingError(option + error.Message());
            }
            break;
        case ValueKind::View: {
            const std::optional<double> angle = ParseDecimalText(text);
            if (!angle) {
                throw SettingError(option + rtl::QuotedValue(text) +
                                   " is not an angle in degrees (with '.' as the decimal point)");
            }
            value.decimal = *angle;
            break;
        }
        default: {
            // Any other number is checked as its option checks it, and read back as written.
            RenderSettings probe = InitialSettings();
            setting.entry->set(probe, "--sweep " + std::string(setting.name), text);
            value.decimal = ParseDecimalText(setting.entry->text(probe)).value_or(0);
            break;
        }
    }
    return value;
}

void SetAngle(RenderSettings& settings, std::string_view name, double degrees) {
    // Sweeping yaw alone therefore leaves pitch and roll at 0, and a second swept angle finds the
    // view already there and keeps the first one's value.
    if (!settings.view) {
        settings.view = render::ViewAngles{0, 0, 0};
    }
    (name == "yaw"     ? settings.view->yaw
     : name == "pitch" ? settings.view->pitch
                       : settings.view->roll) = degrees;
}

}  // namespace

SweepText ParseSweepText(const std::string& text) {
    const std::size_t equals = text.find('=');
    // The search starts at the "=", so a colon within the name does not split the text. Without an
    // "=" it starts at 0, and the test below refuses the text anyway.
    const std::size_t colon = text.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos) {
        throw SettingError("--sweep: " + rtl::QuotedValue(text) + " is not NAME=FIRST:LAST");
    }
    // "gamma=1:2.5" has its "=" at 5 and ":" at 7, so `first` is the 7 - 5 - 1 = 1 character "1"
    // and `last` is "2.5".
    SweepText sweep{text.substr(0, equals), text.substr(equals + 1, colon - equals - 1),
                    text.substr(colon + 1)};
    if (FindSweepable(sweep.name) == nullptr) {
        throw SettingError("--sweep: " + rtl::QuotedValue(sweep.name) +
                           " is not a setting that can be swept (" + NameList() + ")");
    }
    return sweep;
}

Sweep ConvertSweep(const SweepText& text, char decimalSeparator) {
    // Looked up again because a SweepText can be filled in without ParseSweepText.
    const SweepableSetting* setting = FindSweepable(text.name);
    if (setting == nullptr) {
        throw SettingError("--sweep: " + rtl::QuotedValue(text.name) +
                           " is not a setting that can be swept (" + NameList() + ")");
    }
    const ConvertedValue first = ConvertValue(*setting, text.first, decimalSeparator);
    const ConvertedValue last = ConvertValue(*setting, text.last, decimalSeparator);
    return Sweep{text.name,    setting->entry->kind, first.decimal,
                 last.decimal, first.whole,          last.whole};
}

double SweptDecimal(double first, double last, std::int32_t frame, std::int32_t frames) {
    // One frame would make the divisor below 0.
    if (frames <= 1) {
        return first;
    }
    // std::lerp gives `last` itself at the last frame and never steps back between frames.
    const double t = static_cast<double>(frame - 1) / static_cast<double>(frames - 1);
    return std::lerp(first, last, t);
}

std::int32_t SweptWhole(std::int32_t first, std::int32_t last, std::int32_t frame,
                        std::int32_t frames) {
    if (frames <= 1) {
        return first;
    }
    // The value is first + numerator / denominator. |last - first| < 2^32 and
    // frame - 1 < 2^31 - 1, so the numerator fits 63 bits, and the rounding is decided on the
    // exact remainder rather than on a rounded quotient.
    const std::int64_t numerator = (std::int64_t{last} - first) * (frame - 1);
    const std::int64_t denominator = frames - 1;
    const std::int64_t whole = first + numerator / denominator;  // truncated towards `first`
    // In C++ the remainder takes the numerator's sign, so a positive one puts the exact value
    // above `whole` and a negative one below it. That is why the two branches cannot both apply.
    const std::int64_t twiceRemainder = 2 * (numerator % denominator);
    std::int64_t rounded = whole;
    // The sign test matters when a sweep crosses zero: from -3 to 2 over 3 frames the middle is
    // -0.5, `whole` is already -1, and the half must stay there.
    if (twiceRemainder > denominator || (twiceRemainder == denominator && whole >= 0)) {
        rounded = whole + 1;  // above whole + 1/2, or on it with the value above zero
    } else if (-twiceRemainder > denominator || (-twiceRemainder == denominator && whole <= 0)) {
        rounded = whole - 1;  // below whole - 1/2, or on it with the value below zero
    }
    // For a frame in range the result lies between `first` and `last`, so the cast loses nothing.
    return static_cast<std::int32_t>(rounded);
}

bool SweepsTheView(const std::vector<Sweep>& sweeps) {
    return std::any_of(sweeps.begin(), sweeps.end(),
                       [](const Sweep& s) { return s.kind == ValueKind::View; });
}

// A swept field's value lies between two values the fields read, so it is finite and some
// text reads back to it.
std::string SweptFieldText(double value, char decimalSeparator) {
    const std::optional<std::string> text = FieldDecimalText(value, decimalSeparator);
    // Used when FieldDecimalText has no text for the value.
    return text ? *text : WithSeparator(render::ShortestText(value), decimalSeparator);
}

RenderSettings FrameSettings(const RenderSettings& base, const std::vector<Sweep>& sweeps,
                             std::int32_t frame, std::int32_t frames) {
    // Each call starts from a fresh copy of `base`, so frames do not depend on each other and can
    // be asked for in any order.
    RenderSettings settings = base;
    for (const Sweep& sweep : sweeps) {
        switch (sweep.kind) {
            case ValueKind::FieldDecimal:
                ApplySetting(settings, sweep.name,
                             SweptFieldText(SweptDecimal(sweep.first, sweep.last, frame, frames),
                                            settings.decimalSeparator));
                break;
            case ValueKind::FieldWhole:
                ApplySetting(
                    settings, sweep.name,
                    std::to_string(SweptWhole(sweep.firstWhole, sweep.lastWhole, frame, frames)));
                break;
            case ValueKind::View:
                // An angle is one of three numbers in the view, so it is set there directly as a
                // number instead of passing through text.
                SetAngle(settings, sweep.name,
                         SweptDecimal(sweep.first, sweep.last, frame, frames));
                break;
            default:
                // These kinds are written by DecimalText, without the fields' decimal separator.
                ApplySetting(settings, sweep.name,
                             DecimalText(SweptDecimal(sweep.first, sweep.last, frame, frames)));
                break;
        }
    }
    return settings;
}

}  // namespace run
