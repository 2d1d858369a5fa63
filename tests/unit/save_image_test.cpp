/*
 * Saves a bitmap under a name given by the user and checks what is on disk afterwards, in success
 * and in failure. A name first passes the extension rule, then the image goes block by block
 * through a sink into a file. Depending on the target, that file replaces the old one or the old
 * one is written in place, as for hard links, devices and sealed folders. The tests compare a
 * listing of the folder before and after, so a leftover temporary file or a half-written picture
 * shows up. Saves that need a file size limit or another user run in a forked child.
 */
#include "render/pictures/save_image.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_output.h"
#include "gfx/colour.h"
#include "other_user.h"
#include "render/pictures/bmp_writer.h"
#include "rtl/exceptions.h"
#include "temp_folder.h"
#include "windows_render.h"

namespace {

namespace fs = std::filesystem;

// A small image for quick saves. The tint makes pictures from different saves differ, so a test
// can tell which of them a file holds.
gfx::Bitmap Lopsided(gfx::Colour tint) {
    return test_support::LopsidedImage(5, 3, tint);
}

// Puts encoded bytes in the same type as ReadAll returns. Building from a range keeps zero bytes,
// which a picture file contains.
std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ASSERT_TRUE leaves just this function, so the calling test goes on after a failure. Closing
// comes before the check because buffered bytes may be refused only when they are flushed.
void WriteAll(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    out.close();
    ASSERT_TRUE(out) << path;
}

// Each test works in a fresh folder; Listing() describes everything in it, so a test can
// show that a failure left the folder exactly as it was (no temporary file, no change).
class SaveFolder : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    // Describes each entry by its type, its permissions in octal, and its link text or file
    // content. Owner, times and inode are left out, so tests that care about those look at them
    // separately.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_)) {
            // The status of the link itself, not of what it points to. Following it would fail on
            // the dangling and looping links that some tests create.
            const fs::file_status status = entry.symlink_status();
            std::ostringstream text;
            text << static_cast<int>(status.type()) << " " << std::oct
                 << static_cast<unsigned>(status.permissions()) << " ";
            if (fs::is_symlink(status)) {
                text << fs::read_symlink(entry.path()).string();
            } else if (fs::is_regular_file(status)) {
                text << ReadAll(entry.path());
            }
            // Names are relative to the test folder, and the map sorts them, so two listings can
            // be compared directly.
            entries[entry.path().lexically_relative(dir_).string()] = text.str();
        }
        return entries;
    }

    // Returns names in sorted order, because they come from a map. Lists compared with this one
    // must be sorted as well. Entries of subfolders appear with their path, such as
    // sub/real-b.bmp.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, description] : Listing()) {
            names.push_back(name);
        }
        return names;
    }

    // Must be declared before dir_, which is initialised from it: members are initialised in the
    // order of declaration.
    test_support::TempFolder folder_{"quivvel-save"};
    const fs::path dir_ = folder_.Path();
};

TEST(SaveImageNames, ExtensionRule) {
    struct Case {
        const char* name;
        const char* extension;
        const char* target;
    };
    // The extension runs from the last dot after the last slash to the end. A name is left alone
    // just when that is exactly .bmp in lower case; otherwise .bmp is appended, not exchanged, so
    // picture.png becomes picture.png.bmp.
    const Case cases[] = {
        {"picture", "", "picture.bmp"},
        {"picture.bmp", ".bmp", "picture.bmp"},
        {"picture.BMP", ".BMP", "picture.BMP.bmp"},
        {"picture.png", ".png", "picture.png.bmp"},
        {"picture.bmp.png", ".png", "picture.bmp.png.bmp"},
        {"picture.bmpx", ".bmpx", "picture.bmpx.bmp"},
        {"shots/my.pics/picture", "", "shots/my.pics/picture.bmp"},
        {"/home/me/my.pics/picture.bmp", ".bmp", "/home/me/my.pics/picture.bmp"},
        {"a.bmp/picture", "", "a.bmp/picture.bmp"},
        {"picture.", ".", "picture..bmp"},
        {"shots/", "", "shots/.bmp"},
        {".bmp", ".bmp", ".bmp"},
        {"", "", ".bmp"},
        // Only "/" separates folders here.
        {"C:\\my.pics\\picture", ".pics\\picture", "C:\\my.pics\\picture.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::ExtractFileExt(c.name), c.extension) << c.name;
        EXPECT_EQ(render::TargetFileName(c.name), c.target) << c.name;
    }
}

// The name goes through the extension rule, and only the target is written.
TEST_F(SaveFolder, WritesTheImageUnderTheTargetName) {
    struct Case {
        const char* name;
        const char* written;
        gfx::Colour tint;
    };
    const Case cases[] = {
        {"picture", "picture.bmp", gfx::kWhite},
        {"shot.bmp", "shot.bmp", gfx::RGB(0x80, 0, 0)},
        {"shot.BMP", "shot.BMP.bmp", gfx::RGB(0, 0x80, 0)},
        {"shot.png", "shot.png.bmp", gfx::RGB(0, 0, 0x80)},
    };
    // Files from earlier cases stay in the folder, so the expected list grows with each case. An
    // extra entry, such as the name without its extension, would make the lists differ.
    std::vector<std::string> written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::Bitmap image = Lopsided(c.tint);
        render::SaveBitmapFile(In(c.name), image);
        written.push_back(c.written);
        // Names() is in the byte order of strings, where shot.BMP.bmp comes before shot.bmp.
        // Sorting with the same comparison keeps the two lists aligned.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(Names(), written);
        EXPECT_EQ(ReadAll(In(c.written)), AsString(render::EncodeBmp(image)));
    }
}

TEST_F(SaveFolder, SecondSaveReplacesWithoutAQuestion) {
    // The two images differ in tint, so the final content shows that the second save won.
    const gfx::Bitmap second = Lopsided(gfx::RGB(0, 0x80, 0x40));
    render::SaveBitmapFile(In("picture"), Lopsided(gfx::kWhite));
    render::SaveBitmapFile(In("picture"), second);
    EXPECT_EQ(Names(), std::vector<std::string>{"picture.bmp"});
    EXPECT_EQ(ReadAll(In("picture.bmp")), AsString(render::EncodeBmp(second)));
}

TEST_F(SaveFolder, FileThatCannotBeCreatedLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        std::string name;  // as given, before the extension rule
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"missing folder", "missing/picture", [] {}},
        {"read-only file", "locked",
         [this] {
             WriteAll(In("locked.bmp"), "earlier");
             // The permission is taken away after writing, since WriteAll has to create the file
             // first.
             fs::permissions(In("locked.bmp"), fs::perms(0444));
         }},
        {"folder", "folder", [this] { fs::create_directory(In("folder.bmp")); }},
        {"name too long", std::string(300, 'n'), [] {}},
        {"link into a missing folder", "dangling",
         [this] { fs::create_symlink("missing/real.bmp", In("dangling.bmp")); }},
        {"link loop", "loop", [this] { fs::create_symlink("loop.bmp", In("loop.bmp")); }},
        {"link to a read-only file", "viewer",
         [this] {
             WriteAll(In("shown.bmp"), "shown");
             fs::permissions(In("shown.bmp"), fs::perms(0440));
             // The link itself gives no sign of the problem: the file behind it refuses writing,
             // and the link must not be replaced by a new file to get round that.
             fs::create_symlink("shown.bmp", In("viewer.bmp"));
         }},
    };
    // An unrelated file that is in the folder for all cases, to show that a failed save leaves its
    // neighbours alone too.
    WriteAll(In("other.bmp"), "earlier file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Taken after prepare, so that what the case sets up belongs to the state that must
        // survive. Entries from earlier cases are included.
        const auto before = Listing();
        try {
            render::SaveBitmapFile(In(c.name), Lopsided(gfx::kWhite));
            ADD_FAILURE() << "no exception";
        } catch (const rtl::EFCreateError& e) {
            // The message gives the full target name with its extension. For a link it names the
            // link the user asked for, not the file behind it.
            EXPECT_EQ(e.Message(), "Cannot create file " + In(c.name) + ".bmp");
        }
        EXPECT_EQ(Listing(), before);
    }
}

// /dev/full takes the open and refuses every byte, as a full disk does.
TEST_F(SaveFolder, FullDeviceGivesWriteError) {
    const auto writeImage = [](render::ByteSink& sink) {
        render::WriteBmp(Lopsided(gfx::kWhite), sink);
    };
    try {
        // Called directly, because SaveBitmapFile would append .bmp to the device's name.
        render::WriteFileSafely("/dev/full", writeImage);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    // Reached through a link, the device is written, not replaced.
    fs::create_symlink("/dev/full", In("full.bmp"));
    EXPECT_THROW(render::SaveBitmapFile(In("full"), Lopsided(gfx::kWhite)), rtl::EWriteError);
    EXPECT_EQ(Names(), std::vector<std::string>{"full.bmp"});
    // Replacing by rename would have put an ordinary file where the link was, and the save would
    // have seemed to work.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(In("full.bmp"))));
}

TEST_F(SaveFolder, RefusedBlockIsReportedEvenWhenTheWriterIgnoresIt) {
    // This writer drops the result of the sink and returns normally. The refusal therefore has to
    // be remembered outside the writer and thrown after it returns.
    const auto careless = [](render::ByteSink& sink) {
        const char block[] = "block";
        sink(block, sizeof block);
        sink(block, sizeof block);
    };
    EXPECT_THROW(render::WriteFileSafely("/dev/full", careless), rtl::EWriteError);
}

// A file size limit makes write() store part of a block and then fail with EFBIG, like a
// disk that fills up mid-file. The limit would also hit the test runner, so a child process
// does the save and reports through its exit code.
TEST_F(SaveFolder, FullDiskLeavesTheEarlierFileIntact) {
    WriteAll(In("picture.bmp"), "earlier picture");
    const auto before = Listing();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Even at one bit per pixel, a 640 by 480 image needs 38,400 bytes, so the limit of 4,096
        // is reached partway through the file.
        const rlimit limit{4096, 4096};
        // By default the signal ends the process at the limit. Ignoring it lets write() return an
        // error, which is the path under test.
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            // _exit ends the child without running destructors or the test framework's closing
            // work. The fixture's folder is still in use by the parent.
            _exit(3);
        }
        try {
            render::SaveBitmapFile(In("picture"), gfx::Bitmap(640, 480));
        } catch (const rtl::EWriteError& e) {
            _exit(e.Message() == "Stream write error" ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
        _exit(4);  // saved in spite of the limit
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS means
    // anything.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 wrong message, 2 wrong exception, 3 no limit, "
                                         "4 no failure";
    // Shows both that the earlier picture kept its bytes and that the partial new one is gone.
    EXPECT_EQ(Listing(), before);
}

TEST_F(SaveFolder, WriterExceptionRemovesTheTemporaryFile) {
    WriteAll(In("picture.bmp"), "earlier picture");
    const auto before = Listing();
    const auto failing = [](render::ByteSink& sink) {
        // Some bytes are handed over before the exception, so there is unfinished output to clean
        // up.
        sink("half", 4);
        throw std::runtime_error("writer failed");
    };
    // The writer's own exception must come through with its type unchanged, not turned into a
    // write error.
    EXPECT_THROW(render::WriteFileSafely(In("picture.bmp"), failing), std::runtime_error);
    EXPECT_EQ(Listing(), before);
}

TEST_F(SaveFolder, LinksAreFollowedToTheFileTheyName) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, link text
        bool realExists;
        std::string real;  // the file that must receive the image
    };
    fs::create_directory(In("sub"));
    // A relative link counts from the folder that holds it: sub/b.bmp with the text real-b.bmp
    // means sub/real-b.bmp. In the chain, c.bmp leads to sub/c-next, whose ../real-c.bmp ends in
    // the test folder itself.
    const Case cases[] = {
        {"relative link", {{"a.bmp", "real-a.bmp"}}, true, "real-a.bmp"},
        {"relative to the link's folder", {{"sub/b.bmp", "real-b.bmp"}}, true, "sub/real-b.bmp"},
        {"chain through an absolute link",
         {{"c.bmp", In("sub/c-next")}, {"sub/c-next", "../real-c.bmp"}},
         true,
         "real-c.bmp"},
        {"dangling link", {{"d.bmp", "sub/real-d.bmp"}}, false, "sub/real-d.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The dangling case skips this, so the save has to create the file at the place the link
        // names.
        if (c.realExists) {
            WriteAll(In(c.real), "earlier");
        }
        for (const auto& [name, text] : c.links) {
            fs::create_symlink(text, In(name));
        }
        const std::string first = c.links.front().first;
        const gfx::Bitmap image = Lopsided(gfx::RGB(0x10, 0x20, 0x30));
        // Cuts the four characters of .bmp, which the extension rule then puts back: a.bmp is
        // passed as a, and the save arrives at the link again.
        render::SaveBitmapFile(In(first.substr(0, first.size() - 4)), image);
        EXPECT_EQ(ReadAll(In(c.real)), AsString(render::EncodeBmp(image)));
        // Reading each link also shows that it is still a link. For the chain, the middle one must
        // have survived as well as the first.
        for (const auto& [name, text] : c.links) {
            EXPECT_EQ(fs::read_symlink(In(name)).string(), text) << name;
        }
    }
    for (const std::string& name : Names()) {
        // Looks for leftovers of all four cases together, including those in sub, since the
        // listing goes down into folders.
        EXPECT_EQ(name.find(".quivvel-"), std::string::npos) << name;
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permissions with the setuid, setgid and sticky
    // bits, so the result can be compared with a plain octal number.
    return status.st_mode & 07777;
}

TEST_F(SaveFolder, ReplacedFileKeepsItsModeAndNewFileFollowsTheUmask) {
    WriteAll(In("kept.bmp"), "earlier");
    // A mode that a new file would not get under the mask used below, so finding it again shows
    // that it was carried over from the old file.
    fs::permissions(In("kept.bmp"), fs::perms(0604));
    // The mask belongs to the whole process, so the destructor puts the earlier one back at the
    // end of the block, also when an exception leaves it.
    struct Umask {
        explicit Umask(mode_t mask) : previous(umask(mask)) {}
        ~Umask() { umask(previous); }
        mode_t previous;
    };
    {
        const Umask mask(027);
        render::SaveBitmapFile(In("kept"), Lopsided(gfx::kWhite));
        render::SaveBitmapFile(In("new"), Lopsided(gfx::kWhite));
    }
    EXPECT_EQ(ModeOf(In("kept.bmp")), 0604u);
    // A new file starts from 0666, and the mask 027 takes away group write and all rights of
    // others: 0640.
    EXPECT_EQ(ModeOf(In("new.bmp")), 0640u);
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// A file that other hard links also name stays that file: every name shows the new picture.
TEST_F(SaveFolder, HardLinkedFileIsWrittenInPlace) {
    WriteAll(In("picture.bmp"), "an earlier picture, longer than nothing");
    fs::create_hard_link(In("picture.bmp"), In("also.bmp"));
    // The inode number identifies the file itself, whatever its names. If it is unchanged after
    // the save, the file was written and not replaced.
    const ino_t inode = StatusOf(In("picture.bmp")).st_ino;
    const gfx::Bitmap image = Lopsided(gfx::RGB(1, 2, 3));
    render::SaveBitmapFile(In("picture"), image);
    EXPECT_EQ(StatusOf(In("picture.bmp")).st_ino, inode);
    EXPECT_EQ(StatusOf(In("picture.bmp")).st_nlink, 2u);
    // Read through the name that was not saved to. After a replacement by rename, this one would
    // still show the earlier picture.
    EXPECT_EQ(ReadAll(In("also.bmp")), AsString(render::EncodeBmp(image)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"also.bmp", "picture.bmp"}));
}

// Lists one folder without going down into subfolders. A directory is read in no particular order,
// hence the sort.
std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder where the user may not create files, holding a file the user may write: the file
// is written in place, its bytes waiting in the temporary folder meanwhile. Root may create
// files anywhere, so as root a child process does the save as the user nobody, in folders made
// where that user can reach them.
TEST(SaveAsUser, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const bool root = geteuid() == 0;
    std::optional<test_support::Account> nobody;
    fs::path base = fs::temp_directory_path();
    if (root) {
        nobody = test_support::FindAccount("nobody");
        ASSERT_TRUE(nobody) << "no user nobody, the ordinary user that root saves as here";
        // The usual temporary folder may be closed to the other user, so as root the base is moved
        // to one that this user can enter.
        const std::optional<fs::path> reachable = test_support::TemporaryFolderFor(*nobody);
        ASSERT_TRUE(reachable) << "neither " << base << " nor /tmp is open to the user nobody";
        base = *reachable;
    }
    const test_support::TempFolder top("quivvel-save-as-user", base);
    const fs::path dir = top.Path() / "sealed";
    const fs::path temporaries = top.Path() / "tmp";
    // The child has to pass through this folder to reach the two inside it, so others need the
    // right to enter.
    fs::permissions(top.Path(), fs::perms(0755));
    fs::create_directory(dir);
    fs::create_directory(temporaries);
    // Writable for all with the sticky bit, as is usual for /tmp, so that the child can put its
    // waiting bytes here after changing user.
    fs::permissions(temporaries, fs::perms(01777));
    const std::string picture = (dir / "picture").string();
    const std::string other = (dir / "other").string();
    WriteAll(picture + ".bmp", "an earlier picture");
    // As root, the file belongs to root while nobody does the save, so the right to write has to
    // be open to others.
    fs::permissions(picture + ".bmp", fs::perms(0666));
    // Sealed only after the picture is inside. Without write permission on the folder, no entry
    // can be added, removed or renamed, though existing files can still be written.
    fs::permissions(dir, fs::perms(0555));
    const ino_t inode = StatusOf(picture + ".bmp").st_ino;
    const gfx::Bitmap image = Lopsided(gfx::RGB(9, 8, 7));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Both changes stay in the child: the variable directs temporary files to the folder
        // checked at the end, and the parent keeps its own user for the clean-up.
        if (setenv("TMPDIR", temporaries.c_str(), 1) != 0 ||
            (root && !test_support::BecomeAccount(*nobody))) {
            _exit(3);
        }
        try {
            // This save must succeed. If it throws the same kind of exception, the message names
            // picture.bmp instead of other.bmp and the child exits with 1.
            render::SaveBitmapFile(picture, image);
            // A new name still cannot be created there.
            render::SaveBitmapFile(other, image);
            _exit(4);
        } catch (const rtl::EFCreateError& e) {
            _exit(e.Message() == "Cannot create file " + other + ".bmp" ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Opens the folder again before the checks that could end the test, because an ordinary user
    // cannot remove files from a sealed one.
    fs::permissions(dir, fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 wrong failure, 2 wrong exception, 3 could not "
                                         "become nobody, 4 a new file was created";
    EXPECT_EQ(StatusOf(picture + ".bmp").st_ino, inode);
    EXPECT_EQ(ReadAll(picture + ".bmp"), AsString(render::EncodeBmp(image)));
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"picture.bmp"});
    // The bytes waited here during the save, and nothing of them may remain afterwards.
    EXPECT_EQ(NamesIn(temporaries), std::vector<std::string>{});
}

// Replacing a file keeps its owner and group where the process may give them: as root, any.
TEST_F(SaveFolder, ReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    // chown takes the number as it is, so no account with this id has to exist.
    constexpr uid_t kNobody = 65534;
    WriteAll(In("theirs.bmp"), "their picture");
    fs::permissions(In("theirs.bmp"), fs::perms(0664));
    ASSERT_EQ(chown(In("theirs.bmp").c_str(), kNobody, kNobody), 0);
    const ino_t inode = StatusOf(In("theirs.bmp")).st_ino;
    render::SaveBitmapFile(In("theirs"), Lopsided(gfx::kWhite));
    const struct stat replaced = StatusOf(In("theirs.bmp"));
    // Matching owner and group would prove little on the same inode, where they simply stay. On a
    // new file they must have been set on purpose.
    EXPECT_NE(replaced.st_ino, inode);  // replaced, not written in place
    EXPECT_EQ(replaced.st_uid, kNobody);
    EXPECT_EQ(replaced.st_gid, kNobody);
    EXPECT_EQ(replaced.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadAll(In("theirs.bmp")), AsString(render::EncodeBmp(Lopsided(gfx::kWhite))));
}

// A name without a folder is written in the current folder, temporary file included.
TEST_F(SaveFolder, NameWithoutAFolderUsesTheCurrentOne) {
    // The initialiser of previous runs before the constructor's body, so it records the old folder
    // before the change. The destructor goes back to it, which later tests in the same process
    // depend on.
    struct WorkIn {
        explicit WorkIn(const fs::path& dir) { fs::current_path(dir); }
        ~WorkIn() { fs::current_path(previous); }
        fs::path previous = fs::current_path();
    };
    const gfx::Bitmap image = Lopsided(gfx::kBlack);
    {
        const WorkIn workIn(dir_);
        // A bare name, so it lands in dir_ while workIn is alive. The save that follows replaces
        // this file.
        WriteAll("picture.bmp", "earlier picture");
        render::SaveBitmapFile("picture", image);
    }
    // A single entry shows that the temporary file is gone from the folder once the save is done.
    EXPECT_EQ(Names(), std::vector<std::string>{"picture.bmp"});
    EXPECT_EQ(ReadAll(In("picture.bmp")), AsString(render::EncodeBmp(image)));
}

}  // namespace
