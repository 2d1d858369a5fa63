/*
 * Looks up an account's ids, picks a temporary folder whose whole path those ids may search, and
 * switches the process to them. The search is worked out from owners and mode bits, so it answers
 * for the account while the process is still root.
 */
#include "other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

std::optional<Account> FindAccount(const std::string& name) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return std::nullopt;
    }
    return Account{found->pw_uid, found->pw_gid};
}

namespace {

bool CanSearchDown(const Account& account, const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return false;
    }
    for (fs::path at = real;; at = at.parent_path()) {
        struct stat status {};
        if (stat(at.c_str(), &status) != 0) {
            return false;
        }
        // Only one class of bits applies, as in the kernel: an owner without search permission is
        // refused even where others have it.
        const mode_t bit = status.st_uid == account.uid   ? S_IXUSR
                           : status.st_gid == account.gid ? S_IXGRP
                                                          : S_IXOTH;
        if ((status.st_mode & bit) == 0) {
            return false;
        }
        // The root is its own parent, so the walk has to stop here.
        if (at == at.root_path()) {
            return true;
        }
    }
}

}  // namespace

std::optional<fs::path> TemporaryFolderFor(const Account& account) {
    std::error_code error;
    const fs::path system = fs::temp_directory_path(error);
    for (const fs::path& candidate : {system, fs::path("/tmp")}) {
        if (!candidate.empty() && CanSearchDown(account, candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool BecomeAccount(const Account& account) {
    // The user goes last: once setuid has given up root, the groups could no longer be changed.
    return setgroups(0, nullptr) == 0 && setgid(account.gid) == 0 && setuid(account.uid) == 0;
}

}  // namespace test_support
