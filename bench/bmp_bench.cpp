// The cost of saving a screen-sized image: encoding it in memory, and the whole safe write
// to a file (temporary file, fsync, rename).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/file_output.h"
#include "gfx/bitmap.h"
#include "render/pictures/bmp_writer.h"

namespace {

// Builds one synthetic 640 x 480 picture before the timed loops and feeds it to two benchmarks, so
// the gap between them is what reaching the disk adds to encoding.
gfx::Bitmap ScreenImage() {
    gfx::Bitmap image(640, 480);
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            image.Row(y)[x] = static_cast<std::uint32_t>(x * 977 + y * 131) & 0xFFFFFFu;
        }
    }
    return image;
}

void BM_EncodeBmp(benchmark::State& state) {
    const gfx::Bitmap image = ScreenImage();
    for (auto _ : state) {
        std::vector<std::uint8_t> file = render::EncodeBmp(image);
        benchmark::DoNotOptimize(file.data());
    }
    // 640 * 480 pixels of 4 bytes are 1'228'800, and the 54 bytes of BMP headers make 1'228'854
    // per file.
    state.SetBytesProcessed(state.iterations() * 1'228'854);
}
BENCHMARK(BM_EncodeBmp);

void BM_WriteBmpFile(benchmark::State& state) {
    const gfx::Bitmap image = ScreenImage();
    // A writable array, because mkdtemp replaces the X's in place; afterwards it holds the
    // folder's real name.
    char pattern[] = "/tmp/quivvel-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::string target = std::string(pattern) + "/picture.bmp";
    for (auto _ : state) {
        render::WriteFileSafely(
            target, [&image](render::ByteSink& sink) { render::WriteBmp(image, sink); });
    }
    state.SetBytesProcessed(state.iterations() * 1'228'854);
    std::error_code ignored;
    // Runs after the timed loop, and the error_code overload reports a failed removal without
    // throwing.
    std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(BM_WriteBmpFile)->Unit(benchmark::kMillisecond);

}  // namespace
