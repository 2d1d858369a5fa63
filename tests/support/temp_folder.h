// A new, empty folder for one test under the system's temporary folder, removed with all it
// holds when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

class TempFolder {
  public:
    // "<base>/<prefix>-XXXXXX", base the system's temporary folder unless given; throws
    // std::runtime_error when no folder can be made.
    explicit TempFolder(const std::string& prefix);
    TempFolder(const std::string& prefix, const std::filesystem::path& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }
    // The path of `name` in the folder.
    std::string In(const std::string& name) const { return (path_ / name).string(); }
    // The names of the entries, sorted.
    std::vector<std::string> Names() const;

  private:
    std::filesystem::path path_;
};

}  // namespace test_support
