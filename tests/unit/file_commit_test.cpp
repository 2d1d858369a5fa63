// Several files committed together, the names of outputs that are one file, and the names of
// temporaries a killed run left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/file_output.h"
#include "files/temp_file.h"
#include "rtl/exceptions.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void Put(render::PendingFile& file, const std::string& content) {
    file.Write([&content](render::ByteSink& sink, const render::PatchAt&) {
        sink(content.data(), content.size());
    });
}

class CommitFolder : public ::testing::Test {
  protected:
    test_support::TempFolder folder_{"quivvel-commit"};
    std::string In(const std::string& name) const { return folder_.In(name); }
};

TEST_F(CommitFolder, EveryFileAppearsAtTheCommitAndNoneBefore) {
    WriteAll(In("a.png"), "old a");
    render::PendingFile first(In("a.png"));
    render::PendingFile second(In("b.npy"));
    Put(first, "new a");
    Put(second, "new b");
    // Written and synced, yet nothing shows: the temporaries have no names.
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a.png"});
    EXPECT_EQ(ReadAll(In("a.png")), "old a");
    render::CommitTogether({&first, &second});
    EXPECT_EQ(ReadAll(In("a.png")), "new a");
    EXPECT_EQ(ReadAll(In("b.npy")), "new b");
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.png", "b.npy"}));
}

// A device cannot be taken back: its bytes go first, and when it refuses them no file is
// renamed.
TEST_F(CommitFolder, AFailingStreamKeepsEveryRenameFromHappening) {
    WriteAll(In("a.png"), "old a");
    fs::create_symlink("/dev/full", In("full.csv"));
    render::PendingFile picture(In("a.png"));
    render::PendingFile points(In("full.csv"));
    Put(picture, "new a");
    Put(points, "rows");
    EXPECT_THROW(render::CommitTogether({&picture, &points}), rtl::EWriteError);
    EXPECT_TRUE(points.Failed());
    EXPECT_FALSE(picture.Failed());
    EXPECT_EQ(ReadAll(In("a.png")), "old a");
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"a.png", "full.csv"}));
}

TEST_F(CommitFolder, AnUncommittedFileLeavesNothing) {
    WriteAll(In("a.png"), "old a");
    {
        render::PendingFile file(In("a.png"));
        Put(file, "never committed");
    }
    EXPECT_EQ(ReadAll(In("a.png")), "old a");
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"a.png"});
}

TEST_F(CommitFolder, OneFileUnderTwoNames) {
    WriteAll(In("real.npy"), "counts");
    fs::create_symlink("real.npy", In("link.npy"));
    fs::create_hard_link(In("real.npy"), In("hard.npy"));
    fs::create_directory(In("sub"));
    fs::create_symlink("sub/new.npy", In("dangling.npy"));
    struct Case {
        std::string first, second;
        bool same;
    };
    const Case cases[] = {
        {In("real.npy"), In("real.npy"), true},
        {In("real.npy"), In("sub/../real.npy"), true},
        {In("link.npy"), In("real.npy"), true},
        {In("hard.npy"), In("real.npy"), true},
        {In("new.npy"), In("sub/../new.npy"), true},  // neither exists yet
        {In("dangling.npy"), In("sub/new.npy"), true},
        {In("real.npy"), In("other.npy"), false},
        {In("new.npy"), In("sub/new.npy"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::SameFile(c.first, c.second), c.same) << c.first << " " << c.second;
    }
}

std::string Host() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// Only a temporary of this host whose process has ended may be removed: runs on other hosts
// share folders (a cluster's), and a live run's temporary is its work.
TEST(AbandonedTemporaries, OnlyThoseOfEndedProcessesOfThisHost) {
    const std::string self = std::to_string(getpid());
    // Above any pid_max, so no process has it.
    const std::string ended = "2147483000";
    struct Case {
        std::string name;
        bool abandoned;
    };
    const Case cases[] = {
        {".quivvel-" + Host() + "-" + ended + "-AbCd12", true},
        {".quivvel-" + Host() + "-" + self + "-AbCd12", false},
        {".quivvel-another-host-" + ended + "-AbCd12", false},
        {".quivvel-" + Host() + "-" + ended, false},
        {".quivvel-" + Host() + "--AbCd12", false},
        {".quivvel-" + Host() + "-12x-AbCd12", false},
        {".quivvel-AbCd12", false},  // an earlier version's name
        {"picture.png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::IsAbandonedTemporary(c.name), c.abandoned) << c.name;
    }
}

}  // namespace
