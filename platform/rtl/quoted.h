// Values as messages quote them.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// In single quotes, cut to its first 60 bytes (never inside a UTF-8 character) with "…" when
// longer: a value of megabytes must not make a message of megabytes.
std::string QuotedValue(std::string_view value);

}  // namespace rtl
