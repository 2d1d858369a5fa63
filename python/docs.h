// The docstrings and the type stub, made from the settings' names and defaults so that they
// list every keyword the functions take.
#pragma once

#include <string>

#include "keywords.h"

namespace quivvel {

// "name(first, *, a='10', ...) -> result" and the text under it.
std::string DocOf(Purpose purpose, const std::string& function, const std::string& result,
                  const std::string& body);

// The module's .pyi stub.
std::string StubText();

}  // namespace quivvel
