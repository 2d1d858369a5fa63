#include "forms/dialogs.h"

namespace forms {

namespace {

// The text up to the next "|" (or the end); `rest` moves past it.
std::string_view NextPart(std::string_view& rest) {
    const auto bar = rest.find('|');
    const std::string_view part = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    return part;
}

}  // namespace

std::vector<std::string> NameFilters(std::string_view filter) {
    std::vector<std::string> entries;
    while (!filter.empty()) {
        const std::string_view description = NextPart(filter);
        if (filter.empty()) {
            break;
        }
        const std::string_view pattern = NextPart(filter);
        entries.push_back(std::string(description) + " (" + std::string(pattern) + ")");
    }
    return entries;
}

}  // namespace forms
