// Another user for the tests run as root, which must see what root is never denied: an
// ordinary account, and a temporary folder that account can reach however closed the folders
// of the build are.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

struct Account {
    uid_t uid;
    gid_t gid;
};

// The account of that name, if the system has one.
std::optional<Account> FindAccount(const std::string& name);

// Where a folder for `account` can be made: the system's temporary folder, else /tmp, whichever
// the account may search all the way down (its own and its group's bits count, no other
// group's, as BecomeAccount leaves it none). Nothing when neither.
std::optional<std::filesystem::path> TemporaryFolderFor(const Account& account);

// This process becomes `account` for good: no supplementary groups, its group, its user.
bool BecomeAccount(const Account& account);

}  // namespace test_support
