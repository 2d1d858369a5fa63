// Numbers written back into the main window's decimal fields (a, b, c, Scaling), so that the
// fields read them as exactly the double they came from.
#pragma once

#include <optional>
#include <string>

namespace run {

// The shortest text of `value` that the fields' conversion, with `decimalSeparator`, reads back
// to exactly `value`; else the fewest significant digits that do. The fields read through the
// extended format, so the shortest text can (rarely) land on a neighbour. Empty when no text
// does: an infinity or a NaN.
std::optional<std::string> FieldDecimalText(double value, char decimalSeparator);

}  // namespace run
