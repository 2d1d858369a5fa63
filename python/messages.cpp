/*
 * Turns texts and Python values into short, printable pieces for exception messages, and raises
 * the exceptions. A run library message passes through ClippedMessage in two stages: first the
 * values and overlong names the caller knows are replaced wherever they stand, then ClippedQuotes
 * shortens what else is found between quotes. Raise takes the finished bytes, makes a Python text
 * of them and leaves through a C++ exception.
 */
#include "messages.h"

#include <algorithm>
#include <climits>

#include "rtl/quoted.h"

namespace quivvel {

namespace {

constexpr std::size_t kLongestName = PATH_MAX;

// The search resumes after the inserted text, so a shown form that itself contains the searched
// text is not replaced again. The text must not be empty, since an empty one matches at every
// position.
void Replace(std::string& message, const std::string& text, const std::string& shown) {
    for (std::size_t at = message.find(text); at != std::string::npos;
         at = message.find(text, at + shown.size())) {
        message.replace(at, text.size(), shown);
    }
}

// Every text between two quotes that is longer than a value is shown, clipped, unless it is
// one of the names.
std::string ClippedQuotes(const std::string& message, const std::vector<std::string>& names) {
    std::string clipped;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t open = message.find('\'', at);
        const std::size_t close = open == std::string::npos ? open : message.find('\'', open + 1);
        // A quote without a partner ends the loop, and the rest of the message is copied below as
        // it stands.
        if (close == std::string::npos) {
            break;
        }
        const std::string_view quoted =
            std::string_view(message).substr(open + 1, close - open - 1);
        const bool name = std::find(names.begin(), names.end(), quoted) != names.end();
        // Copies up to and including the opening quote; the quoted text and its closing quote
        // follow separately.
        clipped.append(message, at, open + 1 - at);
        clipped += name ? std::string(quoted) : Clipped(quoted);
        clipped += '\'';
        at = close + 1;
    }
    clipped.append(message, std::min(at, message.size()));
    return clipped;
}

// A Python text, whatever characters it holds, clipped.
std::string ClippedText(const py::handle& text) {
    // A str may hold lone surrogates, which plain UTF-8 encoding refuses; "backslashreplace"
    // writes them as escapes.
    const auto bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "backslashreplace"));
    if (!bytes) {
        throw py::error_already_set();
    }
    return Clipped(std::string_view(PyBytes_AS_STRING(bytes.ptr()),
                                    static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))));
}

}  // namespace

std::string Clipped(std::string_view text) {
    return rtl::Clipped(text);
}

std::string ShownName(std::string_view name) {
    return name.size() > kLongestName ? Clipped(name) : std::string(name);
}

std::string ReprOf(const py::handle& value) {
    return ClippedText(py::repr(value));
}

std::string TypeNameOf(const py::handle& value) {
    return ClippedText(py::type::of(value).attr("__name__"));
}

std::string ClippedMessage(std::string message, const std::vector<std::string>& values,
                           const std::vector<std::string>& names) {
    for (const std::string& value : values) {
        if (const std::string shown = Clipped(value); shown != value) {
            Replace(message, value, shown);
        }
    }
    std::vector<std::string> shownNames;
    for (const std::string& name : names) {
        if (name.size() > kLongestName) {
            Replace(message, name, Clipped(name));
        } else {
            // Only names short enough to be shown whole are handed on; an overlong one is already
            // clipped in the message.
            shownNames.push_back(name);
        }
    }
    return ClippedQuotes(message, shownNames);
}

void Raise(PyObject* type, const std::string& message) {
    // "backslashreplace" never fails, so the message is never lost to a decoding error.
    PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                          "backslashreplace");
    if (text == nullptr) {
        throw py::error_already_set();
    }
    // The exception takes its own reference to the text, so ours is released before
    // error_already_set picks up the pending Python error.
    PyErr_SetObject(type, text);
    Py_DECREF(text);
    throw py::error_already_set();
}

}  // namespace quivvel
