#include "keywords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/option_reader.h"
#include "run/outputs/picture_file.h"
#include "run/settings/look_text.h"
#include "run/settings/option_table.h"
#include "run/settings/settings.h"

namespace quivvel {

namespace {

// The file names the command line would be given. The module writes no file, but the checks
// that depend on where the picture goes see what an array holds: a PNG's pixels, .npy data.
constexpr std::string_view kPictureName = "array.png";
constexpr std::string_view kArrayName = "array.npy";

// The keywords that are not settings, each with its option in the table.
struct RunKeyword {
    std::string_view keyword;
    std::string_view option;  // empty: the module's own
};
constexpr std::string_view kThreads = "threads";
constexpr std::string_view kMaxMemory = "max_memory";
constexpr std::string_view kKeepPartial = "keep_partial";
constexpr std::string_view kProgress = "progress";
constexpr std::string_view kPixels = "pixels";
constexpr std::string_view kFromTransientEnd = "from_transient_end";
constexpr std::string_view kDecimalSeparator = "decimal_separator";
constexpr RunKeyword kRunKeywords[] = {
    {kThreads, "jobs"},
    {kMaxMemory, "max-memory"},
    {kKeepPartial, "keep-partial"},
    {kPixels, "points-pixels"},
    {kFromTransientEnd, "points-from-transient-end"},
};

// The table's entry of a keyword: a setting's, or a run option's.
const run::OptionEntry& SpecOf(std::string_view keyword) {
    for (const RunKeyword& run : kRunKeywords) {
        if (run.keyword == keyword) {
            return *run::FindOption(run.option);
        }
    }
    std::string name(keyword);
    std::replace(name.begin(), name.end(), '_', '-');
    return *run::FindOption(name);
}

bool TakesSetting(Purpose purpose, std::string_view name) {
    // counts() and tone() always make a density picture; tone() is as large as its counts.
    if (name == "type") {
        return purpose == Purpose::Points || purpose == Purpose::Picture;
    }
    return name != "size" || purpose != Purpose::Tone;
}

std::vector<std::string_view> ExtraKeywords(Purpose purpose) {
    switch (purpose) {
        case Purpose::Counts:
        case Purpose::Picture:
            return {kDecimalSeparator, kThreads, kMaxMemory, kKeepPartial, kProgress};
        case Purpose::Points:
            return {kDecimalSeparator, kPixels,      kFromTransientEnd,
                    kMaxMemory,        kKeepPartial, kProgress};
        case Purpose::Tone:
            break;
    }
    return {kDecimalSeparator};
}

[[noreturn]] void RaiseType(const std::string& message) {
    throw py::type_error(message);
}

// A double as a text the fields read back to that very double: their conversion is not
// correctly rounded, so the shortest text may not do and longer ones are tried.
std::string FieldDecimalText(double value, std::string_view keyword, char separator) {
    std::vector<std::string> candidates{run::DecimalText(value)};
    for (int digits = 17; digits <= 21; ++digits) {
        char buffer[48];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits)
                .ptr;
        candidates.emplace_back(buffer, end);
    }
    for (std::string& text : candidates) {
        std::replace(text.begin(), text.end(), '.', separator);
        try {
            if (rtl::StoreDouble(rtl::StrToFloat(text, separator)) == value) {
                return text;
            }
        } catch (const rtl::Exception&) {
            // Not this text.
        }
    }
    throw py::value_error(std::string(keyword) + ": no text of " + candidates.front() +
                          " reads back to it exactly; give it as a text");
}

bool IsWhole(run::ValueKind kind) {
    return kind == run::ValueKind::FieldWhole || kind == run::ValueKind::Whole ||
           kind == run::ValueKind::SpinText || kind == run::ValueKind::Choice ||
           kind == run::ValueKind::Bytes;
}

// A float as the text of the option's kind: the fields' own decimals, a whole number, or the
// shortest text that reads back to it.
std::string FloatText(double value, std::string_view keyword, run::ValueKind kind, char separator) {
    if (!std::isfinite(value)) {
        throw py::value_error(std::string(keyword) + ": " + std::to_string(value) +
                              " is not a finite number");
    }
    if (IsWhole(kind) && value == std::trunc(value) && std::fabs(value) < 1e18) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    if (kind == run::ValueKind::FieldDecimal) {
        return FieldDecimalText(value, keyword, separator);
    }
    return run::DecimalText(value);
}

std::string TextOf(const py::handle& value, std::string_view keyword, run::ValueKind kind,
                   char separator);

std::string JoinedText(const py::sequence& items, std::string_view keyword, char between) {
    std::string text;
    bool first = true;
    for (const py::handle item : items) {
        if (!first) {
            text += between;
        }
        text += TextOf(item, keyword, run::ValueKind::Decimal, '.');
        first = false;
    }
    return text;
}

// "#RRGGBB" of three channels 0 to 255.
std::string ColourText(const py::sequence& channels, std::string_view keyword) {
    std::string text = "#";
    for (const py::handle channel : channels) {
        const int level = py::cast<int>(channel);
        if (channels.size() != 3 || level < 0 || level > 255) {
            throw py::value_error(std::string(keyword) + ": a colour is three channels 0 to 255");
        }
        constexpr char kHex[] = "0123456789ABCDEF";
        text += {kHex[level / 16], kHex[level % 16]};
    }
    return text;
}

std::string SequenceText(const py::sequence& items, std::string_view keyword, run::ValueKind kind) {
    switch (kind) {
        case run::ValueKind::Colour:
            return ColourText(items, keyword);
        case run::ValueKind::Size:
            return JoinedText(items, keyword, 'x');
        case run::ValueKind::View:
            return JoinedText(items, keyword, ',');
        default:
            break;
    }
    RaiseType(std::string(keyword) + ": expected a number or a text, not a sequence");
}

std::string TextOf(const py::handle& value, std::string_view keyword, run::ValueKind kind,
                   char separator) {
    if (py::isinstance<py::str>(value)) {
        return py::cast<std::string>(value);
    }
    if (py::isinstance<py::bool_>(value)) {
        RaiseType(std::string(keyword) + ": expected a number or a text, not a bool");
    }
    if (py::hasattr(value, "__index__")) {
        return py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
    }
    if (py::hasattr(value, "__float__")) {
        const double number = py::float_(py::reinterpret_borrow<py::object>(value));
        return FloatText(number, keyword, kind, separator);
    }
    if (py::isinstance<py::sequence>(value)) {
        return SequenceText(py::reinterpret_borrow<py::sequence>(value), keyword, kind);
    }
    RaiseType(std::string(keyword) + ": expected a number, a text or a sequence of them, not " +
              std::string(py::str(py::type::of(value).attr("__name__"))));
}

// The keyword's value as its option takes it, added to `values`; nothing for the default.
void AddKeyword(std::string_view keyword, const py::handle& value, char separator,
                NamedValues& values) {
    const run::OptionEntry& entry = SpecOf(keyword);
    if (entry.kind == run::ValueKind::None) {
        if (py::cast<bool>(value)) {
            values.emplace_back(entry.name, std::string());
        }
        return;
    }
    if (!value.is_none()) {
        values.emplace_back(entry.name, TextOf(value, keyword, entry.kind, separator));
    }
}

char SeparatorOf(const py::handle& value) {
    const std::string text = TextOf(value, kDecimalSeparator, run::ValueKind::Text, '.');
    if (text.size() != 1) {
        throw py::value_error("decimal-separator: '" + text + "' is not one character");
    }
    return text[0];
}

// What the function itself adds to the keywords' options.
NamedValues PurposeOptions(Purpose purpose) {
    const std::string picture(kPictureName), array(kArrayName);
    switch (purpose) {
        case Purpose::Counts:
            return {{"type", "density"}, {"output", picture}, {"counts", array}};
        case Purpose::Points:
            return {{"output", picture}, {"points", array}};
        case Purpose::Picture:
            return {{"output", picture}};
        case Purpose::Tone:
            break;
    }
    return {{"type", "density"}, {"output", picture}};
}

void ApplyNamed(const NamedValues& values, run::OptionReader& reader) {
    for (const auto& [name, value] : values) {
        const run::OptionEntry& entry = *run::FindOption(name);
        reader.Apply(entry, run::MainSpelling(entry), value);
    }
}

// The defaults of the fields' decimals written with the call's separator, as the program
// writes them with the user's.
void WriteDefaultsWith(char separator, run::RenderSettings& settings) {
    for (const run::OptionEntry& entry : run::OptionTable()) {
        if (entry.kind == run::ValueKind::FieldDecimal) {
            std::string text = run::SettingText(settings, entry.name);
            std::replace(text.begin(), text.end(), '.', separator);
            run::ApplySetting(settings, entry.name, text);
        }
    }
    settings.decimalSeparator = separator;
}

[[noreturn]] void RaiseMemory(const std::string& message) {
    PyErr_SetString(PyExc_MemoryError, message.c_str());
    throw py::error_already_set();
}

}  // namespace

std::string KeywordOf(std::string_view name) {
    std::string keyword(name);
    std::replace(keyword.begin(), keyword.end(), '-', '_');
    return keyword;
}

std::vector<std::string> KeywordsOf(Purpose purpose) {
    std::vector<std::string> keywords;
    for (const std::string_view name : run::SettingNames()) {
        if (TakesSetting(purpose, name)) {
            keywords.push_back(KeywordOf(name));
        }
    }
    for (const std::string_view extra : ExtraKeywords(purpose)) {
        keywords.emplace_back(extra);
    }
    return keywords;
}

Call ReadCall(Purpose purpose, const py::kwargs& kwargs, const NamedValues& more) {
    const std::vector<std::string> keywords = KeywordsOf(purpose);
    run::RenderSettings initial = run::InitialSettings();
    Call call;
    NamedValues values;
    for (const auto& [key, value] : kwargs) {
        const std::string keyword = py::cast<std::string>(key);
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) {
            RaiseType("got an unexpected keyword argument '" + keyword + "'");
        }
        if (keyword == kDecimalSeparator) {
            WriteDefaultsWith(SeparatorOf(value), initial);
        }
    }
    for (const auto& [key, value] : kwargs) {
        const std::string keyword = py::cast<std::string>(key);
        if (keyword == kProgress) {
            call.progress = py::reinterpret_borrow<py::object>(value);
        } else if (keyword != kDecimalSeparator) {
            AddKeyword(keyword, value, initial.decimalSeparator, values);
        }
    }
    try {
        run::OptionReader reader(initial, run::ReadPictureFile);
        ApplyNamed(values, reader);
        ApplyNamed(PurposeOptions(purpose), reader);
        ApplyNamed(more, reader);
        call.options = std::move(reader).Finish();
    } catch (const run::MemoryLimitError& error) {
        RaiseMemory(error.what());
    } catch (const run::UsageError& error) {
        throw py::value_error(error.what());
    }
    return call;
}

}  // namespace quivvel
