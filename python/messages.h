// The module's exception messages: a value quoted in one is shown short, however long the value,
// and bytes that are not UTF-8 (a file's recorded text, a file name) are shown as escapes rather
// than losing the message.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

namespace quivvel {

namespace py = pybind11;

// A value as a message shows it: whole up to about 60 characters, else its start and "…".
std::string Clipped(std::string_view text);

// A file name as a message shows it: whole unless it is longer than any the system takes.
std::string ShownName(std::string_view name);

// A Python value as a message shows it: its repr() and its type's name, clipped.
std::string ReprOf(const py::handle& value);
std::string TypeNameOf(const py::handle& value);

// A message of the run library with the long values in it clipped: each of `values` (the texts
// it was given) and any other quoted text longer than a value is shown. A file name among
// `names` is shown whole unless it is longer than any the system takes.
std::string ClippedMessage(std::string message, const std::vector<std::string>& values,
                           const std::vector<std::string>& names = {});

// Raises `type` (PyExc_ValueError, ...) with that message.
[[noreturn]] void Raise(PyObject* type, const std::string& message);

}  // namespace quivvel
