// Writing a file whose header is rewritten once the data is in: the .npy and PLY exports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "files/file_output.h"
#include "render/exports/points_writer.h"
#include "rtl/exceptions.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PatchFolder : public ::testing::Test {
  protected:
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    std::size_t Entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    test_support::TempFolder folder_{"quivvel-patch"};
    const fs::path dir_ = folder_.Path();
};

TEST_F(PatchFolder, APatchRewritesBytesAlreadyWritten) {
    render::WriteFileSafelyPatched(
        In("data.bin"), [](render::ByteSink& sink, const render::PatchAt& patch) {
            EXPECT_TRUE(sink("count=??\n", 9));
            EXPECT_TRUE(sink("abcdef", 6));
            EXPECT_TRUE(patch(6, "42", 2));
            EXPECT_TRUE(patch(13, "EF", 2));  // up to the last byte written
            EXPECT_TRUE(sink("gh", 2));
        });
    EXPECT_EQ(ReadAll(In("data.bin")), "count=42\nabcdEFgh");
    EXPECT_EQ(Entries(), 1u);
}

// A patch may not make the file longer or leave a hole: it is a write failure, and the
// folder is left as it was.
TEST_F(PatchFolder, APatchPastTheBytesWrittenFails) {
    for (const auto& [offset, size] :
         {std::pair<std::uint64_t, std::size_t>{9, 2}, {10, 1}, {0, 11}, {~std::uint64_t{0}, 2}}) {
        const auto write = [offset, size](render::ByteSink& sink, const render::PatchAt& patch) {
            EXPECT_TRUE(sink("0123456789", 10));
            EXPECT_FALSE(patch(offset, "xxxxxxxxxxxxxxxxxxxx", size));
        };
        EXPECT_THROW(render::WriteFileSafelyPatched(In("data.bin"), write), rtl::EWriteError)
            << offset << "+" << size;
        EXPECT_EQ(Entries(), 0u);
    }
}

// The npy writer's way of ending: the data, then the header for the rows there are.
TEST_F(PatchFolder, AnNpyFileEndsWithTheShapeOfItsRows) {
    const std::vector<render::Point3> points{{1, 2, 3}, {4, 5, 6}};
    render::WriteFileSafelyPatched(In("points.npy"),
                                   [&](render::ByteSink& sink, const render::PatchAt& patch) {
                                       render::NpyPointsWriter writer({}, sink, 1000);
                                       writer.Add({0, points, {}, 0});
                                       const std::optional<std::string> header = writer.Finish();
                                       ASSERT_TRUE(header.has_value());
                                       EXPECT_TRUE(patch(0, header->data(), header->size()));
                                   });
    const std::string file = ReadAll(In("points.npy"));
    EXPECT_NE(file.find("'shape': (2, 3)"), std::string::npos);
    EXPECT_EQ(file.find("'shape': (1000, 3)"), std::string::npos);
    EXPECT_EQ(file.size() % 64, 48u);  // the header, then six doubles
}

// A pipe cannot be patched, so it gets the bytes only once the file is complete, patches and
// all, in a temporary elsewhere.
TEST_F(PatchFolder, APipeGetsTheFilePatched) {
    const std::string fifo = In("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&fifo, &received] { received = ReadAll(fifo); });
    bool patched = false;
    render::WriteFileSafelyPatched(
        fifo, [&patched](render::ByteSink& sink, const render::PatchAt& patch) {
            EXPECT_TRUE(sink("header data", 11));
            patched = patch(0, "HEADER", 6);
        });
    reader.join();
    EXPECT_TRUE(patched);
    EXPECT_EQ(received, "HEADER data");
}

}  // namespace
