// The About window's licence text, read once from a file in the working directory. No Qt, so
// that the reading is tested without a display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace about {

// Looked up in the current working directory, not beside the program.
inline constexpr std::string_view kLicenceFileName = "gnushort.txt";

// The most text, in bytes of the file, that the License page takes. The memo lays text out at
// about half a second per megabyte, so a larger file would hold up start-up; it is refused
// instead, and not much more than this is ever read of it.
inline constexpr std::size_t kMemoCapacity = std::size_t{1} << 20;

// The lines of the named file: CR LF, a lone CR and a lone LF each end a line, and a break at
// the very end adds no empty line. The bytes are UTF-8 when they are valid UTF-8, otherwise
// Latin-1; the lines are returned as UTF-8. A file that cannot be opened or read, or is not a
// regular file, raises rtl::EFOpenError "Cannot open file <fileName>" with the name as given;
// one longer than kMemoCapacity bytes raises rtl::EInvalidOperation "Text exceeds memo
// capacity".
std::vector<std::string> LoadLicenceLines(const std::string& fileName);

// Splitting and decoding on their own, for bytes already read.
std::vector<std::string> SplitLines(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace about
