// Reading the About window's licence text: line breaks of every style, the byte decoding, and
// the files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "other_user.h"
#include "rtl/exceptions.h"
#include "ui/about_licence.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A fresh folder, made the working directory for the test, since the program looks the
// file up there.
class LicenceFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a modifiable string;
        // afterwards pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "quivvel-licence-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // The folder must be left before it is deleted. Otherwise the process would stand in a
        // removed directory, and asking for the current path in the next SetUp would fail.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }
    void Write(const std::string& bytes) {
        // Binary mode keeps CR and LF bytes as given. Opening also truncates, so a test can call
        // this repeatedly and each call replaces the former text.
        std::ofstream out(folder_ / "gnushort.txt", std::ios::binary);
        out << bytes;
        // Closing flushes the buffer, so the check that follows also sees a write that failed only
        // at that point.
        out.close();
        ASSERT_TRUE(out) << "could not write the test file";
    }
    static void ExpectCannotOpen(const std::string& name) {
        try {
            about::LoadLicenceLines(name);
            ADD_FAILURE() << "loaded " << name;
        } catch (const rtl::EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file " + name);
        }
    }

    fs::path folder_;
    fs::path previous_;
};

struct BreakCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

TEST_F(LicenceFile, EveryLineBreakStyleGivesTheSameLines) {
    // CR LF counts as one break, and a lone CR or LF as one each. A break ends a line and does not
    // open another, so a final break adds no empty line, while "\n\n" gives two empty lines. In
    // "mixed" the CR ends "one", the LF ends "two" and the CR LF ends an empty line.
    const BreakCase cases[] = {
        {"CR LF", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"lone LF", "one\ntwo\n\nfour\n", {"one", "two", "", "four"}},
        {"lone CR", "one\rtwo\r\rfour\r", {"one", "two", "", "four"}},
        {"mixed", "one\rtwo\n\r\nfour", {"one", "two", "", "four"}},
        {"LF then CR is two breaks", "one\n\rtwo", {"one", "", "two"}},
        {"no break at the end", "one\ntwo", {"one", "two"}},
        {"only a break", "\r\n", {""}},
        {"two breaks", "\n\n", {"", ""}},
        {"empty file", "", {}},
        {"blanks kept", "  indented \t\n", {"  indented \t"}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        EXPECT_EQ(about::LoadLicenceLines("gnushort.txt"), c.lines);
    }
}

TEST_F(LicenceFile, BytesAreUtf8WhenValidElseLatin1) {
    // The choice is made for the whole text, and the result is UTF-8 either way. In "\xC3\xA9
    // \xE9" the first two bytes are valid UTF-8, but the lone E9 turns all of it into Latin-1, so
    // C3 and A9 are each converted to two bytes of their own.
    const BreakCase cases[] = {
        {"UTF-8 kept", "Copyright \xC2\xA9 2026\n", {"Copyright \xC2\xA9 2026"}},
        {"Latin-1 converted", "Copyright \xA9 2026\n", {"Copyright \xC2\xA9 2026"}},
        {"one bad byte makes all Latin-1", "\xC3\xA9 \xE9", {"\xC3\x83\xC2\xA9 \xC3\xA9"}},
        {"overlong form is not UTF-8", "\xC0\xAF", {"\xC3\x80\xC2\xAF"}},
        {"surrogate is not UTF-8", "\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xC2\x80"}},
        {"cut sequence is not UTF-8", "ab\xE2\x82", {"ab\xC3\xA2\xC2\x82"}},
        {"four-byte UTF-8 kept", "\xF0\x9F\xA6\x8B", {"\xF0\x9F\xA6\x8B"}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.bytes);
        EXPECT_EQ(about::LoadLicenceLines("gnushort.txt"), c.lines);
    }
}

TEST_F(LicenceFile, TheProjectsOwnNoticeLoads) {
    const Lines lines = about::LoadLicenceLines(QUIVVEL_SOURCE_DIR "/resources/share/gnushort.txt");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("Quivvel"), std::string::npos);
}

TEST_F(LicenceFile, TextUpToTheMemoCapacityLoadsAndOneByteMoreIsRefused) {
    // The capacity is inclusive. With no break in it, the text must come back as a single line of
    // exactly that many bytes.
    Write(std::string(about::kMemoCapacity, 'x'));
    const Lines lines = about::LoadLicenceLines("gnushort.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front().size(), about::kMemoCapacity);
    Write(std::string(about::kMemoCapacity + 1, 'x'));
    try {
        about::LoadLicenceLines("gnushort.txt");
        ADD_FAILURE() << "loaded a text past the capacity";
    } catch (const rtl::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Text exceeds memo capacity");
    }
}

TEST_F(LicenceFile, MissingFileNamesTheFileAsGiven) {
    ExpectCannotOpen("gnushort.txt");
    // The message must repeat the relative name as passed, not a path resolved against the working
    // folder.
    ExpectCannotOpen("no/such/folder/gnushort.txt");
}

TEST_F(LicenceFile, DirectoryOfThatNameCannotBeOpened) {
    // On Linux a directory can be opened for reading and only the read fails, so a successful open
    // is not enough for the loader to go by.
    fs::create_directory(folder_ / "gnushort.txt");
    ExpectCannotOpen("gnushort.txt");
}

// Root reads a file whatever its permission bits, so as root the loader runs as the user
// nobody, to whom the folder is open: a readable file there loads, the unreadable one does not.
// The names are relative to the working folder, so the folders above it need not be open.
TEST_F(LicenceFile, UnreadableFileCannotBeOpened) {
    Write("text\n");
    // The copy is made while the source is still readable. Both modes are then set explicitly, so
    // the umask has no say in them.
    std::filesystem::copy_file(folder_ / "gnushort.txt", folder_ / "readable.txt");
    ASSERT_EQ(::chmod((folder_ / "readable.txt").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((folder_ / "gnushort.txt").c_str(), 0), 0);
    struct AsUser {
        // Only the effective user changes. The real user stays root, which is what allows the
        // destructor to switch back.
        explicit AsUser(uid_t uid) : switched(::seteuid(uid) == 0) {}
        ~AsUser() {
            if (switched && ::seteuid(0) != 0) {
                std::abort();  // the tests after this one would run unprivileged
            }
        }
        const bool switched;
    };
    // Declared outside the if so that the switch lasts through the two loads below. It is undone
    // when the test body ends, before TearDown removes the folder. For an ordinary user it stays
    // empty.
    std::optional<AsUser> asNobody;
    if (::geteuid() == 0) {
        const std::optional<test_support::Account> nobody = test_support::FindAccount("nobody");
        ASSERT_TRUE(nobody) << "no user nobody, the ordinary user that root reads as here";
        // mkdtemp makes the folder accessible to its owner only. Others need search permission to
        // open a file in it by name, and it has to be granted before the switch.
        ASSERT_EQ(::chmod(folder_.c_str(), 0711), 0);
        asNobody.emplace(nobody->uid);
        ASSERT_TRUE(asNobody->switched) << "cannot become the user nobody";
    }
    // This load shows that the folder can be reached, so the failure after it comes from the
    // file's own permission bits.
    EXPECT_EQ(about::LoadLicenceLines("readable.txt"), Lines{"text"});
    ExpectCannotOpen("gnushort.txt");
}

TEST_F(LicenceFile, FifoOfThatNameFailsWithoutBlocking) {
    // A plain open of a FIFO for reading waits for a writer. There is none here, so a loader that
    // opened it that way would hang the test.
    ASSERT_EQ(::mkfifo((folder_ / "gnushort.txt").c_str(), 0600), 0);
    ExpectCannotOpen("gnushort.txt");
}

}  // namespace
