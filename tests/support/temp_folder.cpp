/*
 * Creates a uniquely named folder in the constructor, holds its path, and deletes the tree in the
 * destructor.
 */
#include "temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace test_support {

TempFolder::TempFolder(const std::string& prefix)
    : TempFolder(prefix, std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::string& prefix, const std::filesystem::path& base) {
    const std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen characters over the X's, so it needs a writable, terminated copy
    // of the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder like " + pattern);
    }
    path_ = name.data();
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TempFolder::~TempFolder() {
    // A test may leave a folder that cannot be emptied (one it made read-only); the rest goes.
    std::error_code ignored;
    // The error_code overload reports a failure without throwing; an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace test_support
