// Values as messages quote them.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The value itself if at most 60 bytes, else its first 60 (never cutting a UTF-8 character)
// and "…".
std::string Clipped(std::string_view value);

// Clipped, in single quotes. Cut to its first 60 bytes (never inside a UTF-8 character) with "…"
// when longer: a value of megabytes must not make a message of megabytes.
std::string QuotedValue(std::string_view value);

}  // namespace rtl
