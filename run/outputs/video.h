// An animation as one video file, encoded by ffmpeg from the frames piped to it in order as raw
// RGB. ffmpeg writes into the video's temporary (render::PendingFile), which is committed only
// once ffmpeg has finished without error: a failed or interrupted video leaves the folder as it
// was.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_output.h"
#include "gfx/bitmap.h"
#include "run/outputs/piped_process.h"
#include "run/settings/value_text.h"

namespace run {

enum class VideoFormat { Mp4, WebM, Gif };

// A GIF stores each side in 16 bits.
inline constexpr std::int32_t kMaxGifSide = 65535;

// ".mp4", ".webm" or ".gif" in any case at the end of the file name.
std::optional<VideoFormat> VideoFormatOf(std::string_view name);

// The encoder's arguments, its name first: raw RGB24 frames of `size` at `framesPerSecond` on
// standard input, into `file` (taken as a file name whatever it looks like), H.264 in
// yuv420p for MP4 (which needs even sides), VP9 for WebM, one palette made from every frame
// for a GIF that loops.
std::vector<std::string> FfmpegArguments(VideoFormat format, ImageSize size, double framesPerSecond,
                                         const std::string& file);

// The image as the RGB24 bytes the encoder reads: red, green, blue, row by row from the top.
std::vector<std::uint8_t> Rgb24Of(const gfx::Bitmap& image);

// A video that could not be made; the message says why.
class VideoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class VideoWriter {
  public:
    // Starts `ffmpeg` (a path) into the temporary of `target`. Throws VideoError
    // when the temporary file cannot be created ("Cannot create file <target>") or ffmpeg
    // cannot be started.
    VideoWriter(const std::string& ffmpeg, const std::string& target, VideoFormat format,
                ImageSize size, double framesPerSecond);
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    // Unless Finish succeeded: ffmpeg killed and the temporary file removed.
    ~VideoWriter();

    // Hands one frame to ffmpeg; false when `keepWaiting` said stop while ffmpeg was busy.
    // Throws VideoError when ffmpeg has stopped reading, with how it ended.
    bool Add(const std::vector<std::uint8_t>& rgb, const KeepWaiting& keepWaiting);

    // Ends the input, waits for ffmpeg and moves the video into place; false when
    // `keepWaiting` said stop first. Throws VideoError when ffmpeg failed or the video cannot
    // be put in place.
    bool Finish(const KeepWaiting& keepWaiting);

  private:
    [[noreturn]] void ThrowEnded(int waitStatus);

    std::string target_;
    std::unique_ptr<render::PendingFile> file_;
    std::unique_ptr<PipedProcess> ffmpeg_;
    bool finished_ = false;
};

}  // namespace run
