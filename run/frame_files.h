// The files of one frame of an animation written as numbered pictures: NAME-00007.png (or
// .bmp), and NAME-00007.npy for --counts. Both are made in temporaries and committed
// together, so a stop or a failure never leaves half a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "render/engine/render.h"
#include "render/png/png_writer.h"
#include "run/option_reader.h"

namespace run {

// Writes frame `frame`'s picture, recording `texts`, and its counts when the options ask for
// them, on the calling thread alone (the other cores render other frames). Once `stop` is set
// no further block is written and the write fails. Failures are EFCreateError, EWriteError or
// EPngError.
void WriteFrameFiles(const RunOptions& options, std::int32_t frame,
                     const render::RenderResult& result, const std::vector<render::PngText>& texts,
                     const std::atomic<bool>& stop);

}  // namespace run
