/*
 * Encodes frames into a video by running ffmpeg as a PipedProcess that writes into a PendingFile.
 * VideoWriter makes the temporary first, then starts ffmpeg with that file's descriptor; Add pipes
 * one frame at a time, and Finish waits for ffmpeg, checks its status and only then commits.
 * Errors from the temporary and from the process both reach the caller as VideoError. A false from
 * Add or Finish means a requested stop, after which the writer is only to be destroyed.
 */
#include "run/outputs/video.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "rtl/exceptions.h"
#include "run/settings/look_text.h"

namespace run {

namespace {

struct VideoKind {
    std::string_view extension;
    VideoFormat format;
    std::string_view muxer;
};

// One row for each format, read both ways: VideoFormatOf goes from extension to format, and KindOf
// from format to muxer.
constexpr VideoKind kVideoKinds[] = {{".mp4", VideoFormat::Mp4, "mp4"},
                                     {".webm", VideoFormat::WebM, "webm"},
                                     {".gif", VideoFormat::Gif, "gif"}};

const VideoKind& KindOf(VideoFormat format) {
    for (const VideoKind& kind : kVideoKinds) {
        if (kind.format == format) {
            return kind;
        }
    }
    return kVideoKinds[0];
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(std::string_view name) {
    for (const VideoKind& kind : kVideoKinds) {
        if (HasExtension(name, kind.extension)) {
            return kind.format;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FfmpegArguments(VideoFormat format, ImageSize size, double framesPerSecond,
                                         const std::string& file) {
    // Raw frames carry no header, so pixel format, size and rate must be stated, and before "-i"
    // so that they describe the input. What is added after it describes the output.
    std::vector<std::string> args{
        "ffmpeg",   "-hide_banner", "-loglevel", "error",        "-f", "rawvideo",
        "-pix_fmt", "rgb24",        "-s",        SizeText(size), "-r", DecimalText(framesPerSecond),
        "-i",       "pipe:0"};
    switch (format) {
        case VideoFormat::Mp4:
            // yuv420p is what players expect of H.264; faststart puts the index first for
            // playing while downloading.
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18",
                                     "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
            break;
        case VideoFormat::WebM:
            // With "-b:v 0" VP9 aims at the constant quality given by "-crf" instead of a bitrate.
            args.insert(args.end(),
                        {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                         "-cpu-used", "4", "-row-mt", "1", "-pix_fmt", "yuv420p"});
            break;
        case VideoFormat::Gif:
            // One palette for the whole animation, so colours do not flicker between frames.
            args.insert(args.end(), {"-filter_complex",
                                     "split[frames][copy];[copy]palettegen[palette];"
                                     "[frames][palette]paletteuse",
                                     "-loop", "0"});
            break;
    }
    // "file:" keeps a name with a colon from being read as another protocol.
    args.insert(args.end(), {"-f", std::string(KindOf(format).muxer), "-y", "file:" + file});
    return args;
}

std::vector<std::uint8_t> Rgb24Of(const gfx::Bitmap& image) {
    std::vector<std::uint8_t> rgb;
    // Widened before multiplying, so a large picture does not overflow 32 bits. A 640 by 480 image
    // reserves 921600 bytes.
    rgb.reserve(static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()) *
                3);
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const gfx::PixelWord* row = image.Row(y);
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is
            // dropped. 0x00336699 gives 0x33, 0x66, 0x99.
            const gfx::PixelWord pixel = row[x];
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    return rgb;
}

VideoWriter::VideoWriter(const std::string& ffmpeg, const std::string& target, VideoFormat format,
                         ImageSize size, double framesPerSecond)
    : target_(target) {
    try {
        file_ = std::make_unique<render::PendingFile>(target);
    } catch (const rtl::Exception& error) {
        throw VideoError(error.Message());
    }
    // ffmpeg opens the temporary again through the descriptor it is given, so the video has
    // no name until it is committed.
    const std::string temporary = "/dev/fd/" + std::to_string(kPassedDescriptor);
    try {
        ffmpeg_ = std::make_unique<PipedProcess>(
            ffmpeg, FfmpegArguments(format, size, framesPerSecond, temporary), file_->Descriptor());
    } catch (const ProcessError& error) {
        throw VideoError(error.what());
    }
}

VideoWriter::~VideoWriter() {
    if (!finished_ && ffmpeg_) {
        ffmpeg_->Kill();  // before the temporary goes
    }
}

bool VideoWriter::Add(const std::vector<std::uint8_t>& rgb, const KeepWaiting& keepWaiting) {
    switch (ffmpeg_->Write(rgb.data(), rgb.size(), keepWaiting)) {
        case PipedProcess::Sent::All:
            return true;
        case PipedProcess::Sent::Stopped:
            return false;
        case PipedProcess::Sent::InputClosed:
            break;
    }
    // The pipe is closed at the other end, so ffmpeg is waited for to learn why. Even exit status
    // 0 is an error here, because a frame was still being sent.
    const std::optional<int> status = ffmpeg_->Finish(keepWaiting);
    if (!status) {
        return false;
    }
    ThrowEnded(*status);
}

bool VideoWriter::Finish(const KeepWaiting& keepWaiting) {
    const std::optional<int> status = ffmpeg_->Finish(keepWaiting);
    if (!status) {
        return false;
    }
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first; a death
    // by signal fails too.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ThrowEnded(*status);
    }
    try {
        file_->Seal();
        render::CommitTogether({file_.get()}, keepWaiting);
    } catch (const rtl::Exception& error) {
        throw VideoError(error.Message());
    }
    // Set only after the commit. On an earlier return or exception the destructor still calls
    // Kill, which does nothing if ffmpeg has already been reaped.
    finished_ = true;
    return true;
}

void VideoWriter::ThrowEnded(int waitStatus) {
    throw VideoError("ffmpeg failed (" + EndText(waitStatus) + "); " + target_ +
                     " was not written");
}

}  // namespace run
