#include "keywords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "cli/look_text.h"
#include "cli/picture_file.h"
#include "cli/settings.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace quivvel {

namespace {

// The file names the command line would be given. The module writes no file, but the checks
// that depend on where the picture goes see what an array holds: a PNG's pixels, .npy data.
constexpr std::string_view kPictureName = "array.png";
constexpr std::string_view kArrayName = "array.npy";

// The keywords that are not settings and what they become on the command line.
constexpr std::string_view kThreads = "threads";
constexpr std::string_view kMaxMemory = "max_memory";
constexpr std::string_view kKeepPartial = "keep_partial";
constexpr std::string_view kProgress = "progress";
constexpr std::string_view kPixels = "pixels";
constexpr std::string_view kFromTransientEnd = "from_transient_end";
constexpr std::string_view kDecimalSeparator = "decimal_separator";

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

// A double as a text the fields read back to that very double: the fields' conversion is not
// correctly rounded, so the shortest text may not do and longer ones are tried.
std::string FloatText(double value, std::string_view keyword) {
    if (!std::isfinite(value)) {
        throw py::value_error(std::string(keyword) + ": " + cli::DecimalText(value) +
                              " is not a finite number");
    }
    std::vector<std::string> candidates;
    if (value == std::trunc(value) && std::fabs(value) < 1e18) {
        candidates.push_back(std::to_string(static_cast<std::int64_t>(value)));
    }
    candidates.push_back(cli::DecimalText(value));
    for (int digits = 17; digits <= 21; ++digits) {
        char buffer[48];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits)
                .ptr;
        candidates.emplace_back(buffer, end);
    }
    for (const std::string& text : candidates) {
        try {
            if (rtl::StoreDouble(rtl::StrToFloat(text, '.')) == value) {
                return text;
            }
        } catch (const rtl::Exception&) {
            // Not this text.
        }
    }
    throw py::value_error(std::string(keyword) + ": no text of " + candidates.front() +
                          " reads back to it exactly; give it as a text");
}

std::string TextOf(const py::handle& value, std::string_view keyword);

std::string JoinedText(const py::sequence& items, std::string_view keyword, char separator) {
    std::string text;
    bool first = true;
    for (const py::handle item : items) {
        if (!first) {
            text += separator;
        }
        text += TextOf(item, keyword);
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

std::string TextOf(const py::handle& value, std::string_view keyword) {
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
        return FloatText(py::cast<double>(py::float_(py::reinterpret_borrow<py::object>(value))),
                         keyword);
    }
    if (py::isinstance<py::sequence>(value)) {
        const auto items = py::reinterpret_borrow<py::sequence>(value);
        if (keyword == "fg" || keyword == "bg") {
            return ColourText(items, keyword);
        }
        return JoinedText(items, keyword, keyword == "size" ? 'x' : ',');
    }
    RaiseType(std::string(keyword) + ": expected a number, a text or a sequence of them, not " +
              std::string(py::str(py::type::of(value).attr("__name__"))));
}

// The arguments quivvel-render would be given for the keyword.
void AddArguments(std::string_view keyword, const py::handle& value, const std::string& name,
                  std::vector<std::string>& args) {
    if (keyword == kKeepPartial || keyword == kPixels || keyword == kFromTransientEnd) {
        if (py::cast<bool>(value)) {
            args.push_back(keyword == kKeepPartial ? "--keep-partial"
                           : keyword == kPixels    ? "--points-pixels"
                                                   : "--points-from-transient-end");
        }
        return;
    }
    if (value.is_none()) {
        return;  // the default
    }
    const std::string text = TextOf(value, keyword);
    args.push_back(keyword == kThreads     ? "--jobs"
                   : keyword == kMaxMemory ? "--max-memory"
                                           : cli::OptionOf(name));
    args.push_back(text);
}

char SeparatorOf(const py::handle& value) {
    const std::string text = TextOf(value, kDecimalSeparator);
    if (text.size() != 1) {
        throw py::value_error("decimal-separator: '" + text + "' is not one character");
    }
    return text[0];
}

// What the function itself adds to the command line.
std::vector<std::string> PurposeArguments(Purpose purpose) {
    const std::string picture(kPictureName), array(kArrayName);
    switch (purpose) {
        case Purpose::Counts:
            return {"--type", "density", "-o", picture, "--counts", array};
        case Purpose::Points:
            return {"-o", picture, "--points", array};
        case Purpose::Picture:
            return {"-o", picture};
        case Purpose::Tone:
            break;
    }
    return {"--type", "density", "-o", picture};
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
    for (const std::string_view name : cli::SettingNames()) {
        if (TakesSetting(purpose, name)) {
            keywords.push_back(KeywordOf(name));
        }
    }
    for (const std::string_view extra : ExtraKeywords(purpose)) {
        keywords.emplace_back(extra);
    }
    return keywords;
}

Call ReadCall(Purpose purpose, const py::kwargs& kwargs, const std::vector<std::string>& more) {
    const std::vector<std::string> keywords = KeywordsOf(purpose);
    cli::RenderSettings initial = cli::InitialSettings();
    std::vector<std::string> args;
    Call call;
    for (const auto& [key, value] : kwargs) {
        const std::string keyword = py::cast<std::string>(key);
        if (std::find(keywords.begin(), keywords.end(), keyword) == keywords.end()) {
            RaiseType("got an unexpected keyword argument '" + keyword + "'");
        }
        if (keyword == kProgress) {
            call.progress = py::reinterpret_borrow<py::object>(value);
        } else if (keyword == kDecimalSeparator) {
            initial.decimalSeparator = SeparatorOf(value);
        } else {
            std::string name = keyword;
            std::replace(name.begin(), name.end(), '_', '-');
            AddArguments(keyword, value, name, args);
        }
    }
    const std::vector<std::string> own = PurposeArguments(purpose);
    args.insert(args.end(), own.begin(), own.end());
    args.insert(args.end(), more.begin(), more.end());
    try {
        call.options = cli::ParseOptions(args, initial, cli::ReadPictureFile);
    } catch (const cli::MemoryLimitError& error) {
        RaiseMemory(error.what());
    } catch (const cli::UsageError& error) {
        throw py::value_error(error.what());
    }
    return call;
}

}  // namespace quivvel
