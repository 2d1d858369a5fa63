// Writes the .npy files that npy_numpy_check.py loads with NumPy:
//   pattern.npy  600 rows of 700 counters, counts[y][x] = y * 1000 + x, except the last one,
//                3000000123, which needs all 32 unsigned bits (over a mebibyte of data, so the
//                writer's blocks meet in the middle of it);
//   no_rows.npy  0 rows of 640.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "render/pictures/npy_writer.h"

namespace {

void WriteFile(const std::string& path, const render::DensityCounts& counts) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    try {
        render::WriteNpyCounts(counts, [file](const void* data, std::size_t size) {
            return std::fwrite(data, 1, size, file) == size;
        });
    } catch (...) {
        std::fclose(file);
        throw;
    }
    if (std::fclose(file) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    try {
        render::DensityCounts pattern(700, 600);
        for (std::int32_t y = 0; y < pattern.height; ++y) {
            for (std::int32_t x = 0; x < pattern.width; ++x) {
                pattern.At(x, y) = static_cast<std::uint32_t>(y * 1000 + x);
            }
        }
        pattern.At(699, 599) = 3'000'000'123u;
        WriteFile(folder + "/pattern.npy", pattern);
        WriteFile(folder + "/no_rows.npy", render::DensityCounts(640, 0));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
