// What the SVG writer and reader agree on: the names the recorded settings are kept under, and
// the error of a file that cannot be written or read.
#pragma once

#include <string_view>

#include "rtl/exceptions.h"

namespace render {

// An SVG file that cannot be written (a text an XML file cannot carry) or read back (anything
// ReadSvgTexts does not recognise); the message says what and where.
class ESvgError : public rtl::Exception {
  public:
    using rtl::Exception::Exception;
    std::string_view ClassName() const noexcept override { return "ESvgError"; }
};

inline constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kSettingsNamespace = "urn:x-quivvel:settings";
inline constexpr std::string_view kSettingsElement = "quivvel:settings";
inline constexpr std::string_view kSettingsNamespaceAttribute = "xmlns:quivvel";
inline constexpr std::string_view kTextElement = "quivvel:text";

}  // namespace render
