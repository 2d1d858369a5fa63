#include "keywords.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "messages.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"
#include "run/option_reader.h"
#include "run/outputs/output.h"
#include "run/outputs/picture_file.h"
#include "run/settings/look_text.h"
#include "run/settings/option_table.h"
#include "run/settings/settings.h"
#include "run/settings/value_text.h"

namespace quivvel {

namespace {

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
constexpr std::string_view kPart = "part";
constexpr std::string_view kDecimalSeparator = "decimal_separator";
constexpr RunKeyword kRunKeywords[] = {
    {kThreads, "jobs"},
    {kMaxMemory, "max-memory"},
    {kKeepPartial, "keep-partial"},
    {kPixels, "points-pixels"},
    {kFromTransientEnd, "points-from-transient-end"},
    {kPart, "part"},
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
    // counts() makes a picture of counts (density, map or section), tone() a density picture,
    // as large as its counts.
    if (name == "type") {
        return purpose != Purpose::Tone;
    }
    return name != "size" || purpose != Purpose::Tone;
}

std::vector<std::string_view> ExtraKeywords(Purpose purpose) {
    switch (purpose) {
        case Purpose::Counts:
            return {kDecimalSeparator, kThreads, kMaxMemory, kKeepPartial, kPart, kProgress};
        case Purpose::Picture:
        case Purpose::Events:
            return {kDecimalSeparator, kThreads, kMaxMemory, kKeepPartial, kProgress};
        case Purpose::Points:
            return {kDecimalSeparator, kPixels,      kFromTransientEnd,
                    kMaxMemory,        kKeepPartial, kProgress};
        case Purpose::Tone:
            break;
    }
    return {kDecimalSeparator};
}

[[noreturn]] void RaiseType(std::string_view keyword, const std::string& what) {
    Raise(PyExc_TypeError, std::string(keyword) + ": " + what);
}

[[noreturn]] void RaiseValue(std::string_view keyword, const std::string& what) {
    Raise(PyExc_ValueError, std::string(keyword) + ": " + what);
}

// A str given for a keyword as the UTF-8 the options are read in.
std::string Utf8Of(const py::handle& text, std::string_view keyword) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) {
        PyErr_Clear();
        RaiseValue(keyword, "the text " + ReprOf(text) + " is not valid Unicode");
    }
    return std::string(data, static_cast<std::size_t>(size));
}

bool IsBytes(const py::handle& value) {
    return PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr()) ||
           PyMemoryView_Check(value.ptr());
}

bool IsNumpyScalar(const py::handle& value) {
    return py::isinstance(value, py::module_::import("numpy").attr("generic"));
}

// A NumPy scalar, or an array of one element, as the Python value it holds: np.float64(0.5)
// and np.array(0.5) are 0.5, np.int64(2) is 2, never an integer cut from a float. An array of
// one element stays an array where a sequence is wanted, and so do larger ones.
py::object PlainValue(const py::handle& value, std::string_view keyword, bool sequenceWanted) {
    auto object = py::reinterpret_borrow<py::object>(value);
    if (PyUnicode_Check(value.ptr()) || PyLong_CheckExact(value.ptr()) ||
        PyFloat_CheckExact(value.ptr()) || PyBool_Check(value.ptr())) {
        return object;
    }
    if (py::isinstance<py::array>(object)) {
        const auto array = py::reinterpret_borrow<py::array>(object);
        if (array.ndim() != 0 && (sequenceWanted || array.size() != 1)) {
            return object;
        }
    } else if (!IsNumpyScalar(object)) {
        return object;
    }
    const char kind = std::string(py::str(object.attr("dtype").attr("kind"))).at(0);
    const std::string_view plain = "biufUS";
    if (plain.find(kind) == std::string_view::npos) {
        RaiseType(keyword, "expected a number or a text, not NumPy's " +
                               ReprOf(object.attr("dtype").attr("name")));
    }
    py::object item = object.attr("item")();
    // A long double stays NumPy's after item(); the settings are doubles.
    return kind == 'f' ? py::float_(item) : item;
}

bool IsSequenceKind(run::ValueKind kind) {
    return kind == run::ValueKind::Colour || kind == run::ValueKind::Size ||
           kind == run::ValueKind::View || kind == run::ValueKind::Part;
}

bool IsWhole(run::ValueKind kind) {
    return kind == run::ValueKind::FieldWhole || kind == run::ValueKind::Whole ||
           kind == run::ValueKind::SpinText || kind == run::ValueKind::Choice ||
           kind == run::ValueKind::Bytes;
}

// A whole double's digits, all of them: 1e20 is 100000000000000000000.
std::string WholeDigits(double value) {
    char buffer[400];  // the largest double has 309 digits
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value,
                                   std::chars_format::fixed, 0)
                         .ptr;
    return std::string(buffer, end);
}

// The doubles from -2^63 up to 2^63 convert to an int64 exactly when they are whole.
constexpr double kBeyondWhole = 9223372036854775808.0;

// A float as its option takes it: a whole number for a whole kind (its digits when no int64
// holds it), else the double itself.
run::OptionValue FloatValue(double value, std::string_view keyword, run::ValueKind kind) {
    if (!std::isfinite(value)) {
        RaiseValue(keyword, std::to_string(value) + " is not a finite number");
    }
    if (!IsWhole(kind)) {
        return value;
    }
    if (value != std::trunc(value)) {
        RaiseValue(keyword, run::DecimalText(value) + " is not a whole number");
    }
    if (value >= -kBeyondWhole && value < kBeyondWhole) {
        return static_cast<std::int64_t>(value);
    }
    return WholeDigits(value);
}

// An integer, or anything Python takes as one (__index__): an int64, or its decimal digits
// when none holds it.
run::OptionValue IntegerValue(const py::handle& value, std::string_view keyword) {
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    // An int of a subclass writes itself as its class pleases; the number is the plain int's.
    const auto number =
        index ? py::reinterpret_steal<py::object>(PyNumber_Long(index.ptr())) : py::object();
    if (!number) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow == 0) {
        if (whole == -1 && PyErr_Occurred() != nullptr) {
            throw py::error_already_set();
        }
        return std::int64_t{whole};
    }
    const auto digits = py::reinterpret_steal<py::object>(PyObject_Str(number.ptr()));
    if (!digits) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError)) {
            throw py::error_already_set();
        }
        PyErr_Clear();  // more digits than Python writes: far past any setting
        RaiseValue(keyword, "the integer is too large for any setting");
    }
    return Utf8Of(digits, keyword);
}

run::OptionValue ValueOf(const py::handle& given, std::string_view keyword, run::ValueKind kind);

// The text of an item of a size or a view, when one of them is a text.
std::string ItemText(const run::OptionValue& item) {
    if (const auto* text = std::get_if<std::string>(&item)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&item)) {
        return std::to_string(*whole);
    }
    return run::DecimalText(std::get<double>(item));
}

// The numbers of a size or a view; written as the command line's text when one of them is a
// text, which the option then reads as a whole.
run::OptionValue NumbersOf(const py::sequence& items, std::string_view keyword, char between,
                           run::ValueKind itemKind) {
    std::vector<run::OptionValue> values;
    bool texts = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Owned: the item of an array is made as it is asked for, and goes with its last owner.
        const py::object item = items[i];
        values.push_back(ValueOf(item, keyword, itemKind));
        texts = texts || std::holds_alternative<std::string>(values.back());
    }
    if (texts) {
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : std::string(1, between)) + ItemText(values[i]);
        }
        return text;
    }
    std::vector<run::OptionNumber> numbers;
    for (const run::OptionValue& value : values) {
        if (const auto* whole = std::get_if<std::int64_t>(&value)) {
            numbers.emplace_back(*whole);
        } else {
            numbers.emplace_back(std::get<double>(value));
        }
    }
    return numbers;
}

// A colour channel: a whole number 0 to 255, or nullopt.
std::optional<int> ChannelOf(const py::handle& given, std::string_view keyword) {
    const py::object channel = PlainValue(given, keyword, false);
    if (py::isinstance<py::bool_>(channel) || py::isinstance<py::array>(channel)) {
        return std::nullopt;
    }
    if (PyIndex_Check(channel.ptr())) {
        const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(channel.ptr()));
        if (!index) {
            throw py::error_already_set();
        }
        int overflow = 0;
        const long long level = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        return overflow == 0 && level >= 0 && level <= 255 ? std::optional(static_cast<int>(level))
                                                           : std::nullopt;
    }
    if (PyFloat_Check(channel.ptr())) {
        const double level = PyFloat_AS_DOUBLE(channel.ptr());
        return level >= 0 && level <= 255 && level == std::trunc(level)
                   ? std::optional(static_cast<int>(level))
                   : std::nullopt;
    }
    return std::nullopt;
}

// The colour of three channels 0 to 255.
gfx::Colour ColourOf(const py::sequence& channels, std::string_view keyword) {
    std::array<std::uint8_t, 3> levels{};
    std::size_t read = 0;
    while (channels.size() == 3 && read < 3) {
        const py::object channel = channels[read];  // owned, as an array's item must be
        const std::optional<int> level = ChannelOf(channel, keyword);
        if (!level) {
            break;
        }
        levels[read++] = static_cast<std::uint8_t>(*level);
    }
    if (read != 3) {
        RaiseValue(keyword, "a colour is three whole numbers 0 to 255, not " + ReprOf(channels));
    }
    return gfx::RGB(levels[0], levels[1], levels[2]);
}

run::OptionValue SequenceValue(const py::sequence& items, std::string_view keyword,
                               run::ValueKind kind) {
    switch (kind) {
        case run::ValueKind::Colour:
            return ColourOf(items, keyword);
        case run::ValueKind::Size:
            return NumbersOf(items, keyword, 'x', run::ValueKind::Whole);
        case run::ValueKind::View:
            return NumbersOf(items, keyword, ',', run::ValueKind::Decimal);
        case run::ValueKind::Part:
            return NumbersOf(items, keyword, '/', run::ValueKind::Whole);
        default:
            break;
    }
    RaiseType(keyword, "expected a number or a text, not a sequence");
}

// A keyword's Python value as the value its option takes.
run::OptionValue ValueOf(const py::handle& given, std::string_view keyword, run::ValueKind kind) {
    const py::object value = PlainValue(given, keyword, IsSequenceKind(kind));
    if (py::isinstance<py::str>(value)) {
        return Utf8Of(value, keyword);
    }
    if (IsBytes(value)) {
        RaiseType(keyword, "expected a number or a text, not " + TypeNameOf(value));
    }
    if (py::isinstance<py::bool_>(value)) {
        RaiseType(keyword, "expected a number or a text, not a bool");
    }
    const bool sequence = PySequence_Check(value.ptr()) != 0;
    if (sequence && (IsSequenceKind(kind) || py::isinstance<py::array>(value))) {
        return SequenceValue(py::reinterpret_borrow<py::sequence>(value), keyword, kind);
    }
    if (PyIndex_Check(value.ptr())) {
        return IntegerValue(value, keyword);
    }
    if (PyFloat_Check(value.ptr()) || py::hasattr(value, "__float__")) {
        return FloatValue(py::float_(value), keyword, kind);
    }
    if (sequence) {
        RaiseType(keyword, "expected a number or a text, not a sequence");
    }
    RaiseType(keyword, "expected a number, a text or a sequence of them, not " + TypeNameOf(value));
}

// A flag's keyword: True, False or None (False).
bool FlagOf(const py::handle& given, std::string_view keyword) {
    if (given.is_none()) {
        return false;
    }
    const py::object value = PlainValue(given, keyword, false);
    if (!py::isinstance<py::bool_>(value)) {
        RaiseType(keyword, "expected True or False, not " + TypeNameOf(value));
    }
    return value.ptr() == Py_True;
}

// The keyword's value as its option takes it, added to `values`; nothing for the default.
void AddKeyword(std::string_view keyword, const py::handle& value, NamedValues& values) {
    const run::OptionEntry& entry = SpecOf(keyword);
    if (entry.kind == run::ValueKind::None) {
        if (FlagOf(value, keyword)) {
            values.emplace_back(entry.name, std::string());  // a flag given is its empty text
        }
        return;
    }
    if (!value.is_none()) {
        values.emplace_back(entry.name, ValueOf(value, keyword, entry.kind));
    }
}

// The field texts' decimal separator: the program's own two.
char SeparatorOf(const py::handle& given) {
    if (given.is_none()) {
        return '.';
    }
    const py::object value = PlainValue(given, kDecimalSeparator, false);
    if (!py::isinstance<py::str>(value)) {
        RaiseType(kDecimalSeparator, "expected '.' or ',', not " + TypeNameOf(value));
    }
    const std::string text = Utf8Of(value, kDecimalSeparator);
    if (text != "." && text != ",") {
        RaiseValue(kDecimalSeparator, ReprOf(value) + " is neither '.' nor ','");
    }
    return text[0];
}

void CheckProgress(const py::handle& progress) {
    if (!progress.is_none() && PyCallable_Check(progress.ptr()) == 0) {
        RaiseType(kProgress,
                  "expected a function of (done, total) or None, not " + TypeNameOf(progress));
    }
}

// What the function makes in place of quivvel-render's files: every one a picture's pixels, as
// a PNG holds them, and counts() the counts, points() the points.
run::MadeOutputs MadeBy(Purpose purpose) {
    return {run::OutputKind::Png, purpose == Purpose::Counts, purpose == Purpose::Points};
}

// tone() makes a density picture, whatever the keywords say.
NamedValues PurposeOptions(Purpose purpose) {
    if (purpose == Purpose::Tone) {
        return {{"type", std::string("density")}};
    }
    return {};
}

// counts() counts a density picture unless its type says map or section.
NamedValues DefaultOptions(Purpose purpose) {
    if (purpose == Purpose::Counts) {
        return {{"type", std::string("density")}};
    }
    return {};
}

// Only a picture of counts has counts to give: a type of steps is no keyword of counts().
void CheckCounted(Purpose purpose, const NamedValues& values) {
    for (const auto& [name, value] : values) {
        const auto* text = std::get_if<std::string>(&value);
        const std::optional<render::DrawType> type =
            purpose == Purpose::Counts && name == "type" && text != nullptr
                ? run::ParseTypeText(*text)
                : std::nullopt;
        if (type && !render::CountsPixels(*type)) {
            RaiseType("type",
                      "counts() counts a density, map or section picture, not '" + *text + "'");
        }
    }
}

void ApplyNamed(const NamedValues& values, run::OptionReader& reader) {
    for (const auto& [name, value] : values) {
        const run::OptionEntry& entry = *run::FindOption(name);
        reader.Set(entry, run::MainSpelling(entry), value);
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

// One of the function's keywords, or TypeError as Python raises it for a function of its own.
std::string KeywordIn(const py::handle& key, const std::vector<std::string>& keywords) {
    if (!py::isinstance<py::str>(key)) {
        Raise(PyExc_TypeError, "keywords must be strings, not " + TypeNameOf(key));
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
    if (data == nullptr) {
        PyErr_Clear();  // not valid Unicode, and so no keyword of ours
    } else if (const std::string keyword(data, static_cast<std::size_t>(size));
               std::find(keywords.begin(), keywords.end(), keyword) != keywords.end()) {
        return keyword;
    }
    Raise(PyExc_TypeError, "got an unexpected keyword argument " + ReprOf(key));
}

// The texts given, which a message may quote; numbers are short enough as they are.
std::vector<std::string> TextsOf(const NamedValues& values) {
    std::vector<std::string> texts;
    for (const auto& named : values) {
        if (const auto* text = std::get_if<std::string>(&named.second)) {
            texts.push_back(*text);
        }
    }
    return texts;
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
        if (KeywordIn(key, keywords) == kDecimalSeparator) {
            WriteDefaultsWith(SeparatorOf(value), initial);
        }
    }
    for (const auto& [key, value] : kwargs) {
        const std::string keyword = KeywordIn(key, keywords);
        if (keyword == kProgress) {
            CheckProgress(value);
            call.progress = py::reinterpret_borrow<py::object>(value);
        } else if (keyword != kDecimalSeparator) {
            AddKeyword(keyword, value, values);
        }
    }
    try {
        CheckCounted(purpose, values);
        run::OptionReader reader(initial, run::ReadPictureFile);
        ApplyNamed(DefaultOptions(purpose), reader);
        ApplyNamed(values, reader);
        ApplyNamed(PurposeOptions(purpose), reader);
        ApplyNamed(more, reader);
        reader.Makes(MadeBy(purpose));
        call.options = std::move(reader).Finish();
    } catch (const run::MemoryLimitError& error) {
        Raise(PyExc_MemoryError, ClippedMessage(error.what(), TextsOf(values)));
    } catch (const run::UsageError& error) {
        Raise(PyExc_ValueError, ClippedMessage(error.what(), TextsOf(values)));
    }
    return call;
}

}  // namespace quivvel
